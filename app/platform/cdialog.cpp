// The handlers every dialog shares, the same on every backend.
#include "cdialog.h"

#include "data_exchange.h"

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange exchange(this, saveAndValidate);
    DoDataExchange(&exchange);
    return exchange.Failed() ? FALSE : TRUE;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange* /*pDX*/) {}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) {
        return;
    }
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::OnCommand(UINT /*id*/) { return FALSE; }

void CDialog::OnTimer(UINT_PTR /*id*/) {}

BOOL CDialog::OnContextMenu(int /*controlId*/, CPoint /*screenPos*/) { return FALSE; }
