// Dialog data exchange: moves values between a dialog's controls and its
// members, in both directions, and stops at the first entry it cannot read.
// It reaches the controls only through CDialog, so it is the same on every
// backend.
#pragma once

#include "win_defs.h"

class CDialog;

class CDataExchange {
public:
    CDataExchange(CDialog* dialog, BOOL saveAndValidate);

    // The control that a failed read puts the focus back into.
    void PrepareEditCtrl(int id);
    // Ends the exchange: later exchange calls do nothing.
    void Fail();
    [[nodiscard]] bool Failed() const { return m_failed; }

    CDialog* m_pDlgWnd;
    BOOL m_bSaveAndValidate;

private:
    int m_lastEditId = -1;
    bool m_failed = false;
};

void DDX_Text(CDataExchange* pDX, int id, CString& value);
// Refuses text that is not a decimal integer with "Please enter an integer."
void DDX_Text(CDataExchange* pDX, int id, int& value);
// The index of the checked button in id's group; -1 when none is.
void DDX_Radio(CDataExchange* pDX, int id, int& value);
// 0, 1, or 2 for a three-state box's third state.
void DDX_Check(CDataExchange* pDX, int id, int& value);

// Reads a decimal integer the way the edit-box exchange does; false when the
// text is not one.
bool ParseDialogInteger(const CString& text, int& value);
