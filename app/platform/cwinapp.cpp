// The application object's part that is the same on every backend.
#include "cwinapp.h"

#include "backend.h"
#include "cdialog.h"
#include "message_box.h"

namespace {

// The application object constructed last, or null when there is none.
CWinApp* g_app = nullptr;

}  // namespace

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName != nullptr ? appName : "") {
    g_app = this;
}

CWinApp::~CWinApp() {
    // Destroying an earlier object must not unregister a later one.
    if (g_app == this) {
        g_app = nullptr;
    }
}

CWinApp* AfxGetApp() { return g_app; }

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

BOOL CWinApp::OnCmdMsg(UINT /*id*/) { return FALSE; }

void CWinApp::OnHelp() {
    const CDialog* dialog = FocusDialog();
    // Without an active dialog the topic is HID_BASE_RESOURCE itself.
    WinHelp(HID_BASE_RESOURCE + (dialog != nullptr ? dialog->GetTemplateId() : 0));
}

CString CWinApp::HelpFilePath() const {
    CString path = ProgramFilePath();
    const std::size_t slash = path.find_last_of("\\/");
    const std::size_t dot = path.rfind('.');
    // A dot counts only after the last separator: "/opt/v1.2/app" becomes "/opt/v1.2/app.HLP", its
    // folder untouched.
    if (dot != CString::npos && (slash == CString::npos || dot > slash)) {
        path.resize(dot);
    }
    return path + ".HLP";
}

void CWinApp::WinHelp(DWORD topic) {
    if (!StartHelpViewer(HelpFilePath(), topic)) {
        AfxMessageBox(CDialog::tr("Failed to launch help."), MB_OK | MB_ICONWARNING);
    }
}

int RunApplication() {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        return 1;
    }
    // ExitInstance supplies the exit code here, since Run is not entered.
    if (!app->InitInstance()) {
        return app->ExitInstance();
    }
    return app->Run();
}
