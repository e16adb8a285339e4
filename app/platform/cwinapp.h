// The application object: one per program, started by the entry point.
#pragma once

#include "win_defs.h"

class CDialog;

class CWinApp {
public:
    // Without a name of its own the application goes by its program file's.
    explicit CWinApp(const char* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Returning FALSE ends the program without a message loop.
    virtual BOOL InitInstance();
    virtual int ExitInstance();
    int Run();

    // Routes a command through the application's command map; TRUE when
    // the application handled it.
    virtual BOOL OnCmdMsg(UINT id);

    // The standard Help command: help on the dialog that holds the focus.
    void OnHelp();
    // Opens the help viewer on this program's help file at a topic; says so
    // in a message box when the viewer cannot be started.
    void WinHelp(DWORD topic);
    // The program file's full path with its extension replaced by ".HLP".
    [[nodiscard]] CString HelpFilePath() const;

    CString m_pszAppName;
    CDialog* m_pMainWnd = nullptr;
};

CWinApp* AfxGetApp();

// The platform's entry point: sets up the window system and runs the
// application object.
int AfxWinMain(int argc, char** argv);
// What every backend's entry point ends with: the application object's
// InitInstance, then its message loop unless InitInstance declined; 1 when
// the program has no application object.
int RunApplication();
