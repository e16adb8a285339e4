#include "align_app.h"

#include "align_dlg.h"
#include "platform/win_defs.h"

CAlignApp theApp;

BOOL CAlignApp::InitInstance() {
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
