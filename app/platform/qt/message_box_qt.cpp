#include "message_box.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

#include "cwinapp.h"
#include "win_defs.h"

QString AfxGetAppName() {
    if (const CWinApp* app = AfxGetApp(); app != nullptr && !app->m_pszAppName.isEmpty()) {
        return app->m_pszAppName;
    }
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

int AfxMessageBox(const QString& text, unsigned type) {
    QWidget* owner = QApplication::activeModalWidget();
    if (owner == nullptr) {
        owner = QApplication::activeWindow();
    }
    QMessageBox box(owner);
    box.setObjectName(QStringLiteral("AfxMessageBox"));
    box.setWindowTitle(AfxGetAppName());
    box.setText(text);
    box.setIcon((type & MB_ICONWARNING) == MB_ICONWARNING ? QMessageBox::Warning
                                                          : QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return IDOK;
}
