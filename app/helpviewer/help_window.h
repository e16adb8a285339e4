// The help viewer's window: the list of topics beside the chosen topic.
#pragma once

#include <QMainWindow>

#include "help_document.h"
#include "help_instance.h"

class QListWidget;
class QTextBrowser;

class HelpWindow : public QMainWindow {
    Q_OBJECT

public:
    HelpWindow(HelpDocument document, const QString& fileName, QWidget* parent = nullptr);

    void ShowTopic(unsigned number);
    // Comes to the front as it was left, at the request's topic if it has one.
    void Raise(const HelpRequest& request);

private:
    void OnTopicChanged(int row);

    HelpDocument m_document;
    QString m_fileName;
    QListWidget* m_topicList;
    QTextBrowser* m_topicText;
};
