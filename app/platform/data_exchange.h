// Dialog data exchange: moves values between a dialog's controls and its
// members, in both directions, and stops at the first entry it cannot read.
#pragma once

#include <QString>

class CDialog;

class CDataExchange {
public:
    CDataExchange(CDialog* dialog, bool saveAndValidate);

    // The control that a failed read puts the focus back into.
    void PrepareEditCtrl(int id);
    // Ends the exchange: later exchange calls do nothing.
    void Fail();
    [[nodiscard]] bool Failed() const { return m_failed; }

    CDialog* m_pDlgWnd;
    bool m_bSaveAndValidate;

private:
    int m_lastEditId = -1;
    bool m_failed = false;
};

void DDX_Text(CDataExchange* pDX, int id, QString& value);
void DDX_Text(CDataExchange* pDX, int id, int& value);
void DDX_Radio(CDataExchange* pDX, int id, int& value);
void DDX_Check(CDataExchange* pDX, int id, int& value);

// Reads a decimal integer the way the edit-box exchange does; false when the
// text is not one.
bool ParseDialogInteger(const QString& text, int& value);
