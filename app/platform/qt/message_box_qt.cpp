/*
 * Shows a modal message with a single OK button over the active modal widget, or failing that the
 * active window, titled with the application's name or else the program file's.
 */
#include "platform/message_box.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

#include "platform/cwinapp.h"
#include "qt_text.h"

CString AfxGetAppName() {
    if (const CWinApp* app = AfxGetApp(); app != nullptr && !app->m_pszAppName.empty()) {
        return app->m_pszAppName;
    }
    return FromQString(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
}

int AfxMessageBox(const CString& text, UINT type) {
    QWidget* owner = QApplication::activeModalWidget();
    if (owner == nullptr) {
        owner = QApplication::activeWindow();
    }
    QMessageBox box(owner);
    box.setObjectName(QStringLiteral("AfxMessageBox"));
    box.setWindowTitle(ToQString(AfxGetAppName()));
    box.setText(ToQString(text));
    // The whole mask is compared because Win32 icon flags share bits: 0x10 & 0x30 is not zero, yet
    // not a warning.
    box.setIcon((type & MB_ICONWARNING) == MB_ICONWARNING ? QMessageBox::Warning
                                                          : QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return IDOK;
}
