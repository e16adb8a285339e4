// The open and save file choosers. A chooser remembers the name last chosen
// in it and starts from that name the next time.
#pragma once

#include <QObject>
#include <QString>

#include "win_defs.h"

class QWidget;

class CFileDialog : public QObject {
    Q_OBJECT

public:
    explicit CFileDialog(bool openFileDialog, const QString& defExt = {},
                         const QString& fileName = {},
                         unsigned flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                         const QString& filter = {}, QWidget* parentWnd = nullptr);

    // IDOK when a name was chosen, IDCANCEL otherwise; only IDOK changes
    // the remembered name.
    int DoModal();
    [[nodiscard]] QString GetPathName() const { return m_fileName; }
    // The chooser's title from its next showing on; empty for the platform's.
    void SetTitle(const QString& title) { m_title = title; }

private:
    bool m_openFileDialog;
    QString m_defExt;
    QString m_fileName;
    unsigned m_flags;
    QString m_filter;
    QString m_title;
    QWidget* m_parentWnd;
};
