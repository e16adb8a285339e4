/*
 * Ties the application object to Qt: AfxWinMain creates the QApplication and calls RunApplication,
 * and Run turns the event loop and answers with ExitInstance's result, not the loop's.
 */
#include "platform/cwinapp.h"

#include <QApplication>
#include <QFileInfo>

#include "dialog_window.h"
#include "platform/backend.h"
#include "qt_text.h"
#include "winexec_qt.h"

namespace {

const QString kHelpViewer = QStringLiteral("winhlp32.exe");

}  // namespace

int CWinApp::Run() {
    QApplication::exec();
    return ExitInstance();
}

const CDialog* FocusDialog() {
    // A modal window blocks the others, so it is preferred to the active one.
    QWidget* window = QApplication::activeModalWidget();
    if (window == nullptr) {
        window = QApplication::activeWindow();
    }
    const auto* dialog = qobject_cast<const DialogWindow*>(window);
    return dialog != nullptr ? dialog->Owner() : nullptr;
}

CString ProgramFilePath() {
    return FromQString(QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath());
}

bool StartHelpViewer(const CString& helpFile, DWORD topic) {
    const QStringList arguments = {QStringLiteral("-n"), QString::number(topic),
                                   ToQString(helpFile)};
    return StartProgram(kHelpViewer, arguments, SW_SHOWMAXIMIZED);
}

int AfxWinMain(int argc, char** argv) {
    // Widgets need this object, so it is created first and outlives RunApplication.
    QApplication application(argc, argv);
    return RunApplication();
}
