/*
 * Runs the program's message loop and starts its help viewer. AfxWinMain registers the common
 * controls before it hands over to RunApplication, whose return value becomes its own.
 */
#include "cwinapp.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <commctrl.h>

#include <string>

#include "backend.h"
#include "cdialog.h"
#include "dialog_impl.h"
#include "utf16.h"

int CWinApp::Run() {
    MSG message{};
    // GetMessageW returns 0 for WM_QUIT and -1 on an error; both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return ExitInstance();
}

const CDialog* FocusDialog() { return CDialog::Impl::FromWindow(GetActiveWindow()); }

CString ProgramFilePath() { return Narrow(ProgramPath()); }

bool StartHelpViewer(const CString& helpFile, DWORD topic) {
    // Windows looks for the viewer in the program's folder first, where
    // Tavlo's own lies.
    std::wstring commandLine =
        L"winhlp32.exe -n " + std::to_wstring(topic) + L" \"" + Widen(helpFile) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWMAXIMIZED;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer.
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process) == FALSE) {
        return false;
    }
    // The viewer runs on after these handles are closed; left open, they would leak.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

int AfxWinMain(int /*argc*/, char** /*argv*/) {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);
    return RunApplication();
}
