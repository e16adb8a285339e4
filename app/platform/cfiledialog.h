// The open and save file choosers. A chooser remembers the name last chosen
// in it and starts from that name the next time.
#pragma once

#include "win_defs.h"

class CDialog;

class CFileDialog {
public:
    explicit CFileDialog(BOOL openFileDialog, const CString& defExt = {},
                         const CString& fileName = {},
                         DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                         const CString& filter = {}, CDialog* parentWnd = nullptr);
    virtual ~CFileDialog() = default;
    CFileDialog(const CFileDialog&) = default;
    CFileDialog& operator=(const CFileDialog&) = default;

    // IDOK when a name was chosen, IDCANCEL when the user cancelled, and
    // IDABORT when a name was chosen that the chooser could not hand over
    // (longer than kMaxPath); IDOK sets the remembered name, IDABORT clears
    // it. The chooser is modal over parentWnd, or over the dialog that is
    // active when there is none.
    INT_PTR DoModal();
    // The longest path, in UTF-16 units, that a chooser hands over: the
    // longest that Windows itself takes.
    static constexpr int kMaxPath = 32767;
    [[nodiscard]] CString GetPathName() const { return m_fileName; }
    // The chooser's title from its next showing on; empty for the platform's.
    void SetTitle(const CString& title) { m_title = title; }

protected:
    BOOL m_openFileDialog;
    CString m_defExt;
    CString m_fileName;
    DWORD m_flags;
    CString m_filter;
    CString m_title;
    CDialog* m_parentWnd;
};
