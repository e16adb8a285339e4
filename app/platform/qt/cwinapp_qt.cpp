#include "platform/cwinapp.h"

#include <QApplication>
#include <QFileInfo>

#include "dialog_window.h"
#include "platform/cdialog.h"
#include "platform/message_box.h"
#include "qt_text.h"
#include "winexec_qt.h"

namespace {

const QString kHelpViewer = QStringLiteral("winhlp32.exe");

}  // namespace

int CWinApp::Run() {
    QApplication::exec();
    return ExitInstance();
}

void CWinApp::OnHelp() {
    // While a dialog runs modally it is the one that holds the focus.
    QWidget* window = QApplication::activeModalWidget();
    if (window == nullptr) {
        window = QApplication::activeWindow();
    }
    const auto* dialog = qobject_cast<const DialogWindow*>(window);
    const CDialog* owner = dialog != nullptr ? dialog->Owner() : nullptr;
    WinHelp(HID_BASE_RESOURCE + (owner != nullptr ? owner->GetTemplateId() : 0));
}

CString CWinApp::HelpFilePath() const {
    const QFileInfo program(QCoreApplication::applicationFilePath());
    QString base = program.absoluteFilePath();
    if (!program.suffix().isEmpty()) {
        base.chop(program.suffix().size() + 1);
    }
    return FromQString(base + QStringLiteral(".HLP"));
}

void CWinApp::WinHelp(DWORD topic) {
    const QStringList arguments = {QStringLiteral("-n"), QString::number(topic),
                                   ToQString(HelpFilePath())};
    if (!StartProgram(kHelpViewer, arguments, SW_SHOWMAXIMIZED)) {
        AfxMessageBox(CDialog::tr("Failed to launch help."), MB_OK | MB_ICONWARNING);
    }
}

int AfxWinMain(int argc, char** argv) {
    QApplication application(argc, argv);
    return RunApplication();
}
