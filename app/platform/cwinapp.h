// The application object: one per program, started by the entry point.
#pragma once

#include <QString>

class QWidget;

class CWinApp {
public:
    // Without a name of its own the application goes by its program file's.
    explicit CWinApp(const QString& appName = {});
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Returning false ends the program without a message loop.
    virtual bool InitInstance();
    virtual int ExitInstance();
    int Run();

    // Routes a command through the application's command map; true when
    // the application handled it.
    virtual bool OnCmdMsg(unsigned id);

    // The standard Help command: help on the dialog that holds the focus.
    void OnHelp();
    // Opens the help viewer on this program's help file at a topic.
    void WinHelp(unsigned topic);
    // The program file's full path with its extension replaced by ".HLP".
    [[nodiscard]] QString HelpFilePath() const;

    QString m_pszAppName;
    QWidget* m_pMainWnd = nullptr;
};

CWinApp* AfxGetApp();

// The platform's entry point: creates the Qt application and runs the
// application object.
int AfxWinMain(int argc, char** argv);
