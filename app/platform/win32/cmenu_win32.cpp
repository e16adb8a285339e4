/*
 * Wraps a menu handle that is either a popup created here or a window's system menu; systemMenuOf
 * tells the two apart and decides who destroys the menu and where a choice goes. A popup has to be
 * created before items can be appended or the menu shown; with no menu those calls return FALSE.
 */
#include "cmenu.h"

#include "cdialog.h"
#include "dialog_impl.h"
#include "menu_impl.h"
#include "utf16.h"

CMenu::CMenu() : m_impl(std::make_unique<Impl>()) {}

CMenu::~CMenu() {
    // A system menu belongs to its window.
    if (m_impl->menu != nullptr && m_impl->systemMenuOf == nullptr) {
        DestroyMenu(m_impl->menu);
    }
}

BOOL CMenu::CreatePopupMenu() {
    if (m_impl->menu != nullptr) {
        return FALSE;
    }
    m_impl->menu = ::CreatePopupMenu();
    return m_impl->menu != nullptr ? TRUE : FALSE;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, const CString& text) {
    if (m_impl->menu == nullptr) {
        return FALSE;
    }
    if ((flags & MF_SEPARATOR) != 0) {
        return ::AppendMenuW(m_impl->menu, flags, id, nullptr);
    }
    return ::AppendMenuW(m_impl->menu, flags, id, Widen(text).c_str());
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CDialog* owner) {
    if (m_impl->menu == nullptr) {
        return FALSE;
    }
    // Without an owner, only a system menu has a window to fall back on.
    HWND window = owner != nullptr ? owner->GetImpl().window : m_impl->systemMenuOf;
    if (window == nullptr) {
        return FALSE;
    }
    if (m_impl->systemMenuOf == nullptr) {
        return ::TrackPopupMenu(m_impl->menu, flags, x, y, 0, window, nullptr);
    }
    // The system menu's choice goes to the window as a system command.
    const BOOL command =
        ::TrackPopupMenu(m_impl->menu, flags | TPM_RETURNCMD, x, y, 0, window, nullptr);
    // Zero means that nothing was chosen.
    if (command != 0) {
        SendMessageW(window, WM_SYSCOMMAND, static_cast<WPARAM>(command), MAKELPARAM(x, y));
    }
    return command;
}
