/*
 * Runs resource-template dialogs on Win32: window messages become calls of the dialog's virtual
 * handlers, and the dialog's own methods become calls on its controls. DoModal hands the Impl to
 * Procedure, which stores it as a window property at WM_INITDIALOG, finds it there for later
 * messages and removes it at WM_NCDESTROY. Handle wraps the handlers in a HandlerScope, so that
 * the base OnPaint and OnSysCommand can tell which message is running and pass it back to the
 * dialog manager. Other threads get in through a locked task queue, which takes tasks from
 * InitDialog until Ended clears its window.
 */
#include <windows.h>
// After windows.h, whose types they use.
#include <commctrl.h>
#include <windowsx.h>

#include <utility>

#include "centring.h"
#include "cmenu.h"
#include "cwinapp.h"
#include "dialog_impl.h"
#include "menu_impl.h"
#include "utf16.h"

namespace {

// The window property that leads from a dialog's window to its dialog.
constexpr const wchar_t* kDialogProperty = L"Tavlo.CDialog";

// Compares without case, as Windows itself does for class names. A name longer than 31 characters
// is cut short to fit the buffer.
bool HasClass(HWND window, const wchar_t* name) {
    wchar_t className[32] = {};
    GetClassNameW(window, className, static_cast<int>(std::size(className)));
    return lstrcmpiW(className, name) == 0;
}

bool IsStatic(HWND control) { return HasClass(control, L"Static"); }

bool IsGroupBox(HWND control) {
    // Button kinds are numbers in the low style bits, not flags: BS_AUTOCHECKBOX (3) shares bits
    // with BS_GROUPBOX (7), so the masked field is compared whole.
    return HasClass(control, L"Button") &&
           (GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

bool IsRadioButton(HWND control) {
    if (!HasClass(control, L"Button")) {
        return false;
    }
    const LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// Statics and group boxes show text but take no input.
bool TakesInput(HWND control) { return !IsStatic(control) && !IsGroupBox(control); }

// A control id as the template gives it: -1 for none.
int ControlId(HWND control) {
    // A template that stores ids in 16 bits gives an id of -1 back as 65535; one that arrives as
    // -1 already passes through unchanged.
    const int id = GetDlgCtrlID(control);
    return id == 0xFFFF ? -1 : id;
}

// Keeps a message's handling apart from that of a message that arrives
// while its handler runs (a nested modal loop).
class HandlerScope {
public:
    // The outer values are saved before they are overwritten. If WM_PAINT arrives while a
    // WM_COMMAND handler shows a message box, currentMessage is WM_PAINT for the painting and
    // WM_COMMAND again afterwards. Default handling starts out false, so a handler that does not
    // call the base version counts as having done the work.
    HandlerScope(CDialog::Impl& impl, UINT message)
        : m_impl(impl), m_outerMessage(impl.currentMessage), m_outerDefault(impl.defaultHandling) {
        m_impl.currentMessage = message;
        m_impl.defaultHandling = false;
    }
    // Callers return Result() while the scope is still alive, so the value is taken before this
    // puts the outer one back.
    ~HandlerScope() {
        m_impl.currentMessage = m_outerMessage;
        m_impl.defaultHandling = m_outerDefault;
    }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;
    // TRUE when the handler did the work, FALSE to leave it to the dialog
    // manager.
    [[nodiscard]] INT_PTR Result() const { return m_impl.defaultHandling ? FALSE : TRUE; }

private:
    CDialog::Impl& m_impl;
    UINT m_outerMessage;
    bool m_outerDefault;
};

}  // namespace

CDialog::Impl::Impl(CDialog& owner) : dialog(owner) {}

CDialog::Impl::~Impl() { Ended(); }

// Climbs from the window through its owners, so a message box owned by a dialog leads to that
// dialog. It follows owners, not parents: a control inside a dialog has no owner and gives null.
CDialog* CDialog::Impl::FromWindow(HWND window) {
    for (HWND at = window; at != nullptr; at = GetWindow(at, GW_OWNER)) {
        if (auto* impl = static_cast<Impl*>(GetPropW(at, kDialogProperty))) {
            return &impl->dialog;
        }
    }
    return nullptr;
}

HWND CDialog::Impl::Item(int id) const {
    return window != nullptr ? GetDlgItem(window, id) : nullptr;
}

INT_PTR CALLBACK CDialog::Impl::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* impl = reinterpret_cast<Impl*>(lParam);
        // Set before InitDialog runs, because creating the tooltip and running OnInitDialog can
        // send messages here that need to find the Impl.
        SetPropW(window, kDialogProperty, impl);
        return impl->InitDialog(window);
    }
    auto* impl = static_cast<Impl*>(GetPropW(window, kDialogProperty));
    // Some messages, such as WM_SETFONT, come before WM_INITDIALOG, when there is no property yet.
    if (impl == nullptr) {
        return FALSE;
    }
    // The last message a window gets. The tooltip is owned by the dialog's window and goes with
    // it, so its handle is just forgotten.
    if (message == WM_NCDESTROY) {
        RemovePropW(window, kDialogProperty);
        impl->Ended();
        impl->window = nullptr;
        impl->toolTip = nullptr;
        return FALSE;
    }
    return impl->Handle(message, wParam, lParam);
}

// The window is recorded first, so that OnInitDialog can already reach the controls, and is
// published to the queue under its lock, from which point PostTask accepts tasks. Centring comes
// after OnInitDialog and so works with whatever size the handler left.
BOOL CDialog::Impl::InitDialog(HWND dialogWindow) {
    window = dialogWindow;
    {
        const std::lock_guard lock(queue->mutex);
        queue->window = window;
    }
    // TTS_ALWAYSTIP shows tips even while the dialog is inactive, and TTS_NOPREFIX keeps an "&" in
    // the text.
    toolTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                              WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    // Long paths wrap instead of running off the screen.
    SendMessageW(toolTip, TTM_SETMAXTIPWIDTH, 0, 480);
    // The layout's narrow edit boxes (three digits of decimal places) show
    // their whole text only without the control's own margins.
    EnumChildWindows(
        window,
        [](HWND child, LPARAM /*unused*/) -> BOOL {
            wchar_t kind[8] = {};
            if (GetClassNameW(child, kind, 8) > 0 && _wcsicmp(kind, L"Edit") == 0) {
                SendMessageW(child, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
            }
            return TRUE;
        },
        0);
    const HandlerScope scope(*this, WM_INITDIALOG);
    // TRUE lets the dialog manager give the focus to the first control; FALSE says that the
    // handler has placed it.
    const BOOL platformSetsFocus = dialog.OnInitDialog();
    if ((GetWindowLongW(window, GWL_STYLE) & DS_CENTER) != 0) {
        // The system centres in the work area only; an owned dialog goes
        // over its owner.
        dialog.CenterWindow();
    }
    return platformSetsFocus;
}

// TRUE ends the message here and FALSE leaves it to the dialog manager. WM_QUERYDRAGICON is one of
// the few messages whose answer a dialog procedure returns directly.
INT_PTR CDialog::Impl::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: {
            // BN_CLICKED is 0, which is also the code that comes with Enter and Escape, so those
            // pass. Notifications such as EN_CHANGE do not.
            if (HIWORD(wParam) != BN_CLICKED) {
                return FALSE;
            }
            const UINT id = LOWORD(wParam);
            const HandlerScope scope(*this, message);
            // Tested ahead of the hold, so that Escape and the Cancel button work while the other
            // commands are swallowed.
            if (id == IDCANCEL) {
                dialog.OnCancel();
            } else if (holding) {
                // Held: only closing reaches the dialog.
            } else if (id == IDOK) {
                dialog.OnOK();
            } else {
                dialog.OnCommand(id);
            }
            return TRUE;
        }
        case WM_SYSCOMMAND: {
            const HandlerScope scope(*this, message);
            // The command is passed on whole, including the low four bits that the system uses for
            // itself.
            dialog.OnSysCommand(static_cast<UINT>(wParam), lParam);
            return scope.Result();
        }
        case WM_PAINT: {
            const HandlerScope scope(*this, message);
            dialog.OnPaint();
            // FALSE lets the default handling validate the update region. After TRUE the handler
            // must have done so, or WM_PAINT comes again at once.
            return scope.Result();
        }
        case WM_QUERYDRAGICON: {
            const HandlerScope scope(*this, message);
            return reinterpret_cast<INT_PTR>(dialog.OnQueryDragIcon());
        }
        case WM_TIMER: {
            const HandlerScope scope(*this, message);
            dialog.OnTimer(wParam);
            return TRUE;
        }
        case WM_CONTEXTMENU:
            return ContextMenu(reinterpret_cast<HWND>(wParam), lParam) ? TRUE : FALSE;
        case WM_HELP: {
            // F1 alone; with Shift, Ctrl or Alt it means something else.
            for (const int key : {VK_SHIFT, VK_CONTROL, VK_MENU}) {
                // The high bit means that the key is down; the low bit is the toggle state and is
                // ignored.
                if ((GetKeyState(key) & 0x8000) != 0) {
                    return TRUE;
                }
            }
            if (CWinApp* app = AfxGetApp()) {
                app->OnCmdMsg(ID_HELP);
            }
            // Default handling would pass WM_HELP on to the owner window, so it stops here.
            return TRUE;
        }
        case WM_SETFOCUS:
            // Held, the dialog keeps the focus itself instead of giving it
            // back to a control, so that Escape still reaches it.
            return holding ? TRUE : FALSE;
        case WM_SETCURSOR:
            // This message comes with each mouse movement; unanswered, it would put the control's
            // own cursor back. The answer has to go through DWLP_MSGRESULT, since the procedure's
            // TRUE says just that the message was handled.
            if (waitCursorDepth > 0) {
                SetCursor(LoadCursorW(nullptr, IDC_WAIT));
                SetWindowLongPtrW(window, DWLP_MSGRESULT, TRUE);
                return TRUE;
            }
            return FALSE;
        case kRunTasksMessage:
            RunTasks();
            return TRUE;
        default:
            return FALSE;
    }
}

// Finds the control meant, offers it to OnContextMenu, and falls back to the system menu. False
// leaves the message to default handling, as for a mouse click on an input control that the dialog
// did not answer.
bool CDialog::Impl::ContextMenu(HWND clicked, LPARAM screenPos) {
    // Read as signed values: on a monitor left of the primary one x may be -10, which LOWORD would
    // turn into 65526.
    POINT at{GET_X_LPARAM(screenPos), GET_Y_LPARAM(screenPos)};
    // The menu key and Shift+F10 send -1, -1 in place of a position; the menu then opens at the
    // corner of the focused control, or of the dialog when none of its controls has the focus.
    const bool fromKeyboard = at.x == -1 && at.y == -1;
    HWND control = nullptr;
    if (fromKeyboard) {
        control = GetFocus();
        if (control == nullptr || !IsChild(window, control)) {
            control = nullptr;
        }
        RECT rect{};
        GetWindowRect(control != nullptr ? control : window, &rect);
        at = {rect.left, rect.top};
    } else if (clicked != window && IsChild(window, clicked)) {
        control = clicked;
    } else {
        POINT client = at;
        ScreenToClient(window, &client);
        RECT area{};
        ::GetClientRect(window, &area);
        if (PtInRect(&area, client) == FALSE) {
            // The caption and frame have the dialog manager's own menu.
            return false;
        }
        // Clicks on labels and disabled controls arrive as clicks on the dialog, so the control is
        // looked up by position. The dialog itself comes back where there is no control.
        control = ChildWindowFromPointEx(window, client, CWP_SKIPINVISIBLE);
        if (control == window) {
            control = nullptr;
        }
    }
    const HandlerScope scope(*this, WM_CONTEXTMENU);
    if (dialog.OnContextMenu(control != nullptr ? ControlId(control) : -1, {at.x, at.y})) {
        return true;
    }
    // The keyboard gets the system menu even on an input control; the mouse gets it on labels,
    // group boxes and the bare dialog.
    if (fromKeyboard || control == nullptr || !TakesInput(control)) {
        dialog.GetSystemMenu(FALSE)->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y,
                                                    &dialog);
        return true;
    }
    return false;
}

// Takes the whole queue under the lock and runs it unlocked, so a task may call PostTask itself.
// With three tasks posted before the first message is handled, that message runs all three and the
// other two find nothing to do.
void CDialog::Impl::RunTasks() {
    std::deque<std::function<void()>> batch;
    {
        const std::lock_guard lock(queue->mutex);
        batch.swap(queue->tasks);
    }
    for (std::function<void()>& task : batch) {
        {
            // Checked before each task, because the one before may have ended the dialog; the rest
            // of the batch is then dropped.
            const std::lock_guard lock(queue->mutex);
            if (queue->window == nullptr) {
                return;
            }
        }
        const HandlerScope scope(*this, kRunTasksMessage);
        task();
    }
}

// Closes the queue to new tasks and discards the waiting ones. Several paths lead here, and a
// repeat finds nothing left to do. The Impl's own window is left alone, since EndDialog still
// needs it.
void CDialog::Impl::Ended() {
    // Declared outside the locked block, so that the tasks and whatever they captured are
    // destroyed after the lock is released.
    std::deque<std::function<void()>> dropped;
    {
        const std::lock_guard lock(queue->mutex);
        queue->window = nullptr;
        dropped.swap(queue->tasks);
    }
}

CString CDialog::Impl::ToolTipText(int id) const {
    HWND item = Item(id);
    if (toolTip == nullptr || item == nullptr) {
        return {};
    }
    // Starts out as all zeros, so a control without a tip yields an empty text.
    std::wstring buffer(32768, L'\0');
    TOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.hwnd = window;
    // Must name the tool exactly as SetDlgItemToolTip registered it: by id for a static, by window
    // handle for other controls.
    info.uId = IsStatic(item) ? static_cast<UINT_PTR>(id) : reinterpret_cast<UINT_PTR>(item);
    info.lpszText = buffer.data();
    SendMessageW(toolTip, TTM_GETTEXTW, buffer.size(), reinterpret_cast<LPARAM>(&info));
    return Narrow(buffer.c_str());
}

CDialog::CDialog(UINT templateId, CDialog* parent)
    : m_templateId(templateId), m_parent(parent), m_impl(std::make_unique<Impl>(*this)) {}

CDialog::~CDialog() = default;

// Blocks until the dialog closes and returns the value given to EndDialog, or -1 when the template
// does not exist. A parent that has no window at the moment leaves the dialog without an owner.
INT_PTR CDialog::DoModal() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (FindResourceW(instance, MAKEINTRESOURCEW(m_templateId), MAKEINTRESOURCEW(5)) == nullptr) {
        return -1;
    }
    HWND owner = m_parent != nullptr ? m_parent->m_impl->window : nullptr;
    const INT_PTR result =
        DialogBoxParamW(instance, MAKEINTRESOURCEW(m_templateId), owner, &Impl::Procedure,
                        reinterpret_cast<LPARAM>(m_impl.get()));
    m_impl->Ended();
    return result;
}

// Tasks are cut off first, because the window lives on until the modal loop regains control; none
// may run in between. The window handle stays set until WM_NCDESTROY.
void CDialog::EndDialog(int result) {
    if (m_impl->window == nullptr) {
        return;
    }
    m_impl->Ended();
    ::EndDialog(m_impl->window, result);
}

CString CDialog::GetDlgItemText(int id) const {
    HWND item = m_impl->Item(id);
    if (item == nullptr) {
        return {};
    }
    // The reported length can be larger than the real one, so it serves for the buffer, with one
    // more for the terminator, and the count actually copied decides the result.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(item)) + 1, L'\0');
    const int length = GetWindowTextW(item, text.data(), static_cast<int>(text.size()));
    return Narrow(text.c_str(), length);
}

void CDialog::SetDlgItemText(int id, const CString& text) {
    HWND item = m_impl->Item(id);
    if (item == nullptr) {
        return;
    }
    // Text set while the dialog runs is shown as it is: an "&" in a path is
    // no mnemonic.
    if (IsStatic(item)) {
        const LONG style = GetWindowLongW(item, GWL_STYLE);
        if ((style & SS_TYPEMASK) != SS_ICON && (style & SS_NOPREFIX) == 0) {
            // Changed before the text is set, so that the repaint already draws the "&" literally.
            SetWindowLongW(item, GWL_STYLE, style | SS_NOPREFIX);
        }
    }
    SetWindowTextW(item, Widen(text).c_str());
}

UINT CDialog::IsDlgButtonChecked(int id) const {
    HWND item = m_impl->Item(id);
    return item != nullptr ? ::IsDlgButtonChecked(m_impl->window, id) : BST_UNCHECKED;
}

void CDialog::CheckDlgButton(int id, UINT check) {
    HWND item = m_impl->Item(id);
    if (item == nullptr) {
        return;
    }
    // A two-state box cannot show the third state, so it is turned into a three-state one. It
    // stays so, and the user's clicks then step through the third state too.
    if (check == BST_INDETERMINATE &&
        (GetWindowLongW(item, GWL_STYLE) & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
        SendMessageW(item, BM_SETSTYLE, BS_AUTO3STATE, TRUE);
    }
    ::CheckDlgButton(m_impl->window, id, check);
}

void CDialog::CheckRadioButton(int firstId, int lastId, int checkId) {
    if (m_impl->window != nullptr) {
        ::CheckRadioButton(m_impl->window, firstId, lastId, checkId);
    }
}

// Walks forward from id in template order until the next control with WS_GROUP; id's own WS_GROUP
// does not count. Radio buttons 101 (with WS_GROUP), 102 and 103 followed by an edit box with
// WS_GROUP give {101, 102, 103}, while starting at 102 gives {102, 103}. Other controls in between
// are skipped.
std::vector<int> CDialog::GetRadioGroup(int id) const {
    std::vector<int> group;
    HWND item = m_impl->Item(id);
    if (item == nullptr) {
        return group;
    }
    for (HWND at = item; at != nullptr; at = GetWindow(at, GW_HWNDNEXT)) {
        if (at != item && (GetWindowLongW(at, GWL_STYLE) & WS_GROUP) != 0) {
            break;
        }
        if (IsRadioButton(at)) {
            group.push_back(ControlId(at));
        }
    }
    return group;
}

void CDialog::GotoDlgCtrl(int id) {
    if (HWND item = m_impl->Item(id)) {
        // Used rather than SetFocus because it also moves the default button's border and selects
        // an edit box's text. TRUE says that a window handle is passed, not a direction.
        SendMessageW(m_impl->window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item), TRUE);
    }
}

void CDialog::SetDlgItemToolTip(int id, const CString& text) {
    HWND item = m_impl->Item(id);
    if (item == nullptr || m_impl->toolTip == nullptr) {
        return;
    }
    TOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.hwnd = m_impl->window;
    // A static lets the pointer through to the dialog, so its tip is a
    // place on the dialog.
    if (IsStatic(item)) {
        info.uFlags = TTF_SUBCLASS;
        info.uId = static_cast<UINT_PTR>(id);
        // The place is fixed in the dialog's client coordinates at this moment; a static that
        // moves needs its tip set again.
        GetWindowRect(item, &info.rect);
        MapWindowPoints(nullptr, m_impl->window, reinterpret_cast<POINT*>(&info.rect), 2);
    } else {
        info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        info.uId = reinterpret_cast<UINT_PTR>(item);
    }
    // Removing the old tip first keeps a second call from registering the tool twice, and makes an
    // empty text the way to take a tip away.
    SendMessageW(m_impl->toolTip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    if (text.empty()) {
        return;
    }
    std::wstring wide = Widen(text);
    info.lpszText = wide.data();
    SendMessageW(m_impl->toolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

// Win32 statics have no selection of their own; the label's menu copies the
// whole message.
void CDialog::SetDlgItemSelectable(int /*id*/) {}

CString CDialog::GetDlgItemSelectedText(int /*id*/) const { return {}; }

// Measures with the control's own font, wrapping at its width. In a client area 26 pixels high
// with 13-pixel lines, two lines fit and three, at 39, do not. The width is tested as well,
// because a single word that is too long widens the rectangle instead of wrapping.
bool CDialog::DlgItemTextFits(int id, const CString& text) const {
    HWND item = m_impl->Item(id);
    if (item == nullptr) {
        return false;
    }
    RECT client{};
    ::GetClientRect(item, &client);
    HDC dc = GetDC(item);
    HGDIOBJ previous =
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(item, WM_GETFONT, 0, 0)));
    RECT needed{0, 0, client.right, 0};
    const std::wstring wide = Widen(text);
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &needed,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    // The control's font must not stay selected in the context when it is released.
    SelectObject(dc, previous);
    ReleaseDC(item, dc);
    return needed.bottom <= client.bottom && needed.right <= client.right;
}

// Hands out the same CMenu each time, owned by the dialog, with its handle refreshed on every
// call.
CMenu* CDialog::GetSystemMenu(BOOL revert) {
    if (!m_impl->systemMenu) {
        m_impl->systemMenu = std::make_unique<CMenu>();
    }
    HMENU menu = ::GetSystemMenu(m_impl->window, revert);
    // Reverting discards the changed menu and returns no handle, so a second call fetches the
    // fresh one.
    if (revert) {
        menu = ::GetSystemMenu(m_impl->window, FALSE);
    }
    CMenu::Impl& impl = m_impl->systemMenu->GetImpl();
    impl.menu = menu;
    impl.systemMenuOf = m_impl->window;
    return m_impl->systemMenu.get();
}

void CDialog::SetIcon(HICON icon, BOOL bigIcon) {
    (bigIcon ? m_impl->bigIcon : m_impl->smallIcon) = icon;
    if (m_impl->window != nullptr) {
        SendMessageW(m_impl->window, WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL,
                     reinterpret_cast<LPARAM>(icon));
    }
}

BOOL CDialog::IsIconic() const {
    return m_impl->window != nullptr && ::IsIconic(m_impl->window) ? TRUE : FALSE;
}

CRect CDialog::GetClientRect() const {
    RECT rect{};
    if (m_impl->window != nullptr) {
        ::GetClientRect(m_impl->window, &rect);
    }
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// Centres over the owner, on the owner's monitor. With an owner frame from 100 to 500 and a dialog
// 300 wide, x becomes 150 if the work area allows it.
void CDialog::CenterWindow() {
    HWND window = m_impl->window;
    if (window == nullptr) {
        return;
    }
    HWND owner = GetWindow(window, GW_OWNER);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(owner != nullptr ? owner : window, MONITOR_DEFAULTTOPRIMARY),
                    &monitor);
    const auto rect = [](const RECT& r) { return CRect{r.left, r.top, r.right, r.bottom}; };
    const CRect work = rect(monitor.rcWork);
    CRect area = work;
    // A hidden or minimized owner gives no useful place on the screen, so the work area stands in
    // for it.
    if (owner != nullptr && IsWindowVisible(owner) && !::IsIconic(owner)) {
        RECT ownerFrame{};
        GetWindowRect(owner, &ownerFrame);
        area = rect(ownerFrame);
    }
    RECT frame{};
    GetWindowRect(window, &frame);
    const CPoint origin =
        CentredOrigin(area, work, {frame.right - frame.left, frame.bottom - frame.top});
    SetWindowPos(window, nullptr, origin.x, origin.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// With no callback the timer arrives as WM_TIMER and so reaches OnTimer. Setting an id that is
// already running replaces that timer.
void CDialog::SetTimer(UINT_PTR id, UINT elapseMs) {
    if (m_impl->window != nullptr) {
        ::SetTimer(m_impl->window, id, elapseMs, nullptr);
    }
}

void CDialog::KillTimer(UINT_PTR id) {
    if (m_impl->window != nullptr) {
        ::KillTimer(m_impl->window, id);
    }
}

void CDialog::BeginWaitCursor() {
    // Calls nest, and the cursor changes back at the last EndWaitCursor. It is set here at once,
    // because WM_SETCURSOR comes with the next mouse movement.
    ++m_impl->waitCursorDepth;
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
}

void CDialog::EndWaitCursor() {
    if (m_impl->waitCursorDepth == 0) {
        return;
    }
    if (--m_impl->waitCursorDepth == 0) {
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    }
}

// Holds do not nest: a second hold, or a release without one, changes nothing.
void CDialog::HoldInput(bool hold) {
    Impl& impl = *m_impl;
    if (hold == impl.holding || impl.window == nullptr) {
        return;
    }
    // Set before the focus moves, because the WM_SETFOCUS handling reads it: held, the dialog
    // keeps the focus; released, a control may have it.
    impl.holding = hold;
    if (hold) {
        // Read before the controls are disabled, while the focus is still where the user left it.
        impl.focusBeforeHold = GetFocus();
        for (HWND at = GetWindow(impl.window, GW_CHILD); at != nullptr;
             at = GetWindow(at, GW_HWNDNEXT)) {
            // Labels stay as they are: they take no input, and the status
            // label tells how the run goes.
            if (TakesInput(at) && IsWindowEnabled(at)) {
                // Controls that were already disabled are not recorded, so releasing the hold does
                // not enable them.
                EnableWindow(at, FALSE);
                impl.heldControls.push_back(at);
            }
        }
        // The dialog takes the focus, so that Escape still reaches it.
        SetFocus(impl.window);
        return;
    }
    for (HWND control : impl.heldControls) {
        EnableWindow(control, TRUE);
    }
    impl.heldControls.clear();
    // The controls are enabled by now, as a disabled one cannot take the focus. Focus that was
    // outside the dialog, or in a control since destroyed, is not restored.
    if (impl.focusBeforeHold != nullptr && IsChild(impl.window, impl.focusBeforeHold)) {
        SendMessageW(impl.window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(impl.focusBeforeHold),
                     TRUE);
    }
    impl.focusBeforeHold = nullptr;
}

// May be called from any thread while the dialog object exists. The copied pointer keeps the queue
// and its mutex alive for the rest of the call, and a task for a dialog that is not running is
// dropped.
void CDialog::PostTask(std::function<void()> task) {
    const std::shared_ptr<TaskQueue> queue = m_impl->queue;
    std::unique_lock lock(queue->mutex);
    if (queue->window == nullptr) {
        lock.unlock();
        return;
    }
    queue->tasks.push_back(std::move(task));
    // Posted with the lock still held, so that Ended cannot clear the window between the check and
    // the post. Posting does not wait for the dialog's thread.
    PostMessageW(queue->window, kRunTasksMessage, 0, 0);
}

CString CDialog::tr(const char* sourceText) { return sourceText; }

// During WM_SYSCOMMAND it just marks the message for default handling, and Handle's FALSE makes
// the dialog manager carry it out. Called at another time, as when the context menu shows the
// system menu, there is no such message to pass back, so the command goes to DefWindowProcW
// directly.
void CDialog::OnSysCommand(UINT nID, LPARAM lParam) {
    if (m_impl->currentMessage == WM_SYSCOMMAND) {
        m_impl->defaultHandling = true;
        return;
    }
    if (m_impl->window != nullptr) {
        DefWindowProcW(m_impl->window, WM_SYSCOMMAND, nID, lParam);
    }
}

// Outside WM_PAINT there is no message to hand back, and the call does nothing.
void CDialog::OnPaint() {
    if (m_impl->currentMessage == WM_PAINT) {
        m_impl->defaultHandling = true;
    }
}

HICON CDialog::OnQueryDragIcon() { return m_impl->bigIcon; }
