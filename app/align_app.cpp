#include "align_app.h"

#include "align_dlg.h"
#include "platform/win_defs.h"
#include "tavlo/tavlo.h"

CAlignApp theApp;

BOOL CAlignApp::InitInstance() {
    // A run ended by logging out or closing the terminal leaves no helper files.
    tavlo::CleanUpOnFatalSignals();
    // Controls on this platform have the three-dimensional look already.
    CAlignDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}

BOOL CAlignApp::OnCmdMsg(UINT id) {
    if (id == ID_HELP) {
        OnHelp();
        return TRUE;
    }
    return CWinApp::OnCmdMsg(id);
}
