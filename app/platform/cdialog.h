// A modal dialog built from a dialog template: its controls, their tab order
// and mnemonics, the default button, the system menu and the Help key. The
// dialog code reaches its controls by their template IDs only; what stands
// behind them belongs to the backend.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "win_defs.h"

class CDataExchange;
class CMenu;

class CDialog {
public:
    explicit CDialog(UINT templateId, CDialog* parent = nullptr);
    virtual ~CDialog();
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Runs the dialog until it ends; returns the result given to EndDialog,
    // or -1 when the template cannot be found.
    INT_PTR DoModal();
    void EndDialog(int result);

    // Reads the controls into the members (TRUE) or writes the members into
    // the controls (FALSE); FALSE when an entry could not be read.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    [[nodiscard]] UINT GetTemplateId() const { return m_templateId; }
    [[nodiscard]] CDialog* GetParent() const { return m_parent; }

    // Controls by ID. Calls on an ID the template lacks do nothing and
    // return empty text or BST_UNCHECKED.
    [[nodiscard]] CString GetDlgItemText(int id) const;
    void SetDlgItemText(int id, const CString& text);
    [[nodiscard]] UINT IsDlgButtonChecked(int id) const;
    // BST_INDETERMINATE makes a check box three-state.
    void CheckDlgButton(int id, UINT check);
    // Checks checkId and clears the other buttons from firstId to lastId.
    void CheckRadioButton(int firstId, int lastId, int checkId);
    // The radio buttons from id up to the next control that starts a group,
    // in template order.
    [[nodiscard]] std::vector<int> GetRadioGroup(int id) const;
    // Gives the control the focus; an edit box's text is selected whole.
    void GotoDlgCtrl(int id);
    // The text shown when the pointer rests on the control; empty for none.
    void SetDlgItemToolTip(int id, const CString& text);
    // Lets the user select a text control's text to copy it, where the
    // platform's text controls allow it; it stays out of the tab order.
    void SetDlgItemSelectable(int id);
    // The part of a text control's text that the user has selected.
    [[nodiscard]] CString GetDlgItemSelectedText(int id) const;
    // True when text, wrapped at word boundaries as the control wraps it,
    // fits inside the text control in the dialog's font.
    [[nodiscard]] bool DlgItemTextFits(int id, const CString& text) const;

    CMenu* GetSystemMenu(BOOL revert);
    void SetIcon(HICON icon, BOOL bigIcon);
    [[nodiscard]] BOOL IsIconic() const;
    [[nodiscard]] CRect GetClientRect() const;
    // Centres over the owner, or in the screen's work area when there is
    // none, keeping the whole dialog within the work area.
    void CenterWindow();

    // A timer of the dialog's own: OnTimer(id) every elapseMs until killed.
    void SetTimer(UINT_PTR id, UINT elapseMs);
    void KillTimer(UINT_PTR id);
    // The busy pointer over the whole application, until the matching end.
    void BeginWaitCursor();
    void EndWaitCursor();
    // While held, the controls take no input from the user, but the dialog
    // still repaints, its texts can still be set, and closing it still
    // reaches OnCancel.
    void HoldInput(bool hold);
    // Runs task on the dialog's thread; safe from any thread. A task that
    // arrives after the dialog has ended is dropped.
    void PostTask(std::function<void()> task);

    // User texts, translated where the platform has translations.
    static CString tr(const char* sourceText);

    // The backend's window behind the dialog, for the backend and its tests.
    // Being a member, it calls the handlers below.
    struct Impl;
    [[nodiscard]] Impl& GetImpl() const { return *m_impl; }

protected:
    // Returning TRUE lets the platform give the focus to the first tab stop.
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual void OnOK();
    virtual void OnCancel();
    // A push button other than IDOK and IDCANCEL was clicked; TRUE when the
    // dialog handled it.
    virtual BOOL OnCommand(UINT id);
    virtual void OnSysCommand(UINT nID, LPARAM lParam);
    virtual void OnPaint();
    virtual HICON OnQueryDragIcon();
    virtual void OnTimer(UINT_PTR id);
    // A context menu was asked for over a control (-1 for the dialog's free
    // area) at a point on the screen; TRUE when the dialog showed one.
    // Otherwise the free area and controls without input show the system menu.
    virtual BOOL OnContextMenu(int controlId, CPoint screenPos);

private:
    UINT m_templateId;
    CDialog* m_parent;
    std::unique_ptr<Impl> m_impl;
};
