#include "cwinapp.h"

#include <QApplication>
#include <QFileInfo>

#include "cdialog.h"
#include "message_box.h"
#include "win_defs.h"
#include "winexec.h"

namespace {

CWinApp* g_app = nullptr;

const QString kHelpViewer = QStringLiteral("winhlp32.exe");

}  // namespace

CWinApp::CWinApp(const QString& appName) : m_pszAppName(appName) { g_app = this; }

CWinApp::~CWinApp() {
    if (g_app == this) {
        g_app = nullptr;
    }
}

CWinApp* AfxGetApp() { return g_app; }

bool CWinApp::InitInstance() { return true; }

int CWinApp::ExitInstance() { return 0; }

int CWinApp::Run() {
    QApplication::exec();
    return ExitInstance();
}

bool CWinApp::OnCmdMsg(unsigned /*id*/) { return false; }

void CWinApp::OnHelp() {
    // While a dialog runs modally it is the one that holds the focus.
    QWidget* window = QApplication::activeModalWidget();
    if (window == nullptr) {
        window = QApplication::activeWindow();
    }
    const auto* dialog = qobject_cast<const CDialog*>(window);
    WinHelp(HID_BASE_RESOURCE +
            static_cast<unsigned>(dialog != nullptr ? dialog->GetTemplateId() : 0));
}

QString CWinApp::HelpFilePath() const {
    const QFileInfo program(QCoreApplication::applicationFilePath());
    QString base = program.absoluteFilePath();
    if (!program.suffix().isEmpty()) {
        base.chop(program.suffix().size() + 1);
    }
    return base + QStringLiteral(".HLP");
}

void CWinApp::WinHelp(unsigned topic) {
    const QStringList arguments = {QStringLiteral("-n"), QString::number(topic), HelpFilePath()};
    if (!StartProgram(kHelpViewer, arguments, SW_SHOWMAXIMIZED)) {
        AfxMessageBox(QCoreApplication::translate("CWinApp", "Failed to launch help."),
                      MB_OK | MB_ICONWARNING);
    }
}

int AfxWinMain(int argc, char** argv) {
    QApplication application(argc, argv);
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        return 1;
    }
    if (!app->InitInstance()) {
        return app->ExitInstance();
    }
    return app->Run();
}
