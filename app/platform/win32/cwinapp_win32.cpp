#include "cwinapp.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <commctrl.h>

#include <string>

#include "cdialog.h"
#include "dialog_impl.h"
#include "message_box.h"
#include "utf16.h"

int CWinApp::Run() {
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return ExitInstance();
}

void CWinApp::OnHelp() {
    // While a dialog runs modally it is the active window of its thread.
    const CDialog* dialog = CDialog::Impl::FromWindow(GetActiveWindow());
    WinHelp(HID_BASE_RESOURCE + (dialog != nullptr ? dialog->GetTemplateId() : 0));
}

CString CWinApp::HelpFilePath() const {
    std::wstring path = ProgramPath();
    const std::size_t slash = path.find_last_of(L"\\/");
    const std::size_t dot = path.rfind(L'.');
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) {
        path.resize(dot);
    }
    return Narrow(path + L".HLP");
}

void CWinApp::WinHelp(DWORD topic) {
    // Windows looks for the viewer in the program's folder first, where
    // Tavlo's own lies.
    std::wstring commandLine =
        L"winhlp32.exe -n " + std::to_wstring(topic) + L" \"" + Widen(HelpFilePath()) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWMAXIMIZED;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process) == FALSE) {
        AfxMessageBox(CDialog::tr("Failed to launch help."), MB_OK | MB_ICONWARNING);
        return;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

int AfxWinMain(int /*argc*/, char** /*argv*/) {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);
    return RunApplication();
}
