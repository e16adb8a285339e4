// A menu: a window's system menu, whose items reach the dialog as system
// commands, or a popup menu that returns the chosen command.
#pragma once

#include <memory>

#include "win_defs.h"

class CDialog;

class CMenu {
public:
    CMenu();
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // Makes this an empty popup menu; FALSE when it is one already.
    BOOL CreatePopupMenu();
    // MF_SEPARATOR, or MF_STRING with a command and its text; MF_GRAYED
    // shows the item but it cannot be chosen.
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const CString& text = {});

    // Shows a popup menu at a point on the screen until the user chooses or
    // leaves it. With TPM_RETURNCMD it returns the chosen command, 0 for
    // none; the system menu instead gives its command to the owner's
    // OnSysCommand.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CDialog* owner);

    // The backend's menu, for the backend and its tests.
    struct Impl;
    [[nodiscard]] Impl& GetImpl() const { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
};
