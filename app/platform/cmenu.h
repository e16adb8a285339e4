// A window's system menu: its standard commands and the items a dialog
// appends, each given to the dialog as a system command.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QMenu;
class QWidget;

class CMenu : public QObject {
    Q_OBJECT

public:
    using CommandHandler = std::function<void(unsigned)>;

    CMenu(QWidget* owner, CommandHandler handler);

    // MF_SEPARATOR or MF_STRING with a command and its text.
    bool AppendMenu(unsigned flags, unsigned id = 0, const QString& text = {});
    void TrackPopupMenu(const QPoint& globalPos);

    [[nodiscard]] QMenu* menu() const { return m_menu; }

private:
    QMenu* m_menu;
    CommandHandler m_handler;
};
