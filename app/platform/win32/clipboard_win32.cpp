/*
 * Turns the text into UTF-16 with CR LF line ends and hands the clipboard a movable copy of it.
 */
#include "clipboard.h"

#include <cstring>

#include "utf16.h"

BOOL SetClipboardText(const CString& text) {
    // Text on the clipboard has CR LF line ends.
    std::wstring wide;
    for (const wchar_t c : Widen(text)) {
        // A lone LF gains a CR; one that already follows a CR is left alone.
        if (c == L'\n' && (wide.empty() || wide.back() != L'\r')) {
            wide += L'\r';
        }
        wide += c;
    }
    if (OpenClipboard(GetActiveWindow()) == FALSE) {
        return FALSE;
    }
    EmptyClipboard();
    const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    BOOL done = FALSE;
    if (memory != nullptr) {
        std::memcpy(GlobalLock(memory), wide.c_str(), bytes);
        GlobalUnlock(memory);
        // Once this succeeds the system owns the memory, so only a refusal frees it here.
        if (SetClipboardData(CF_UNICODETEXT, memory) != nullptr) {
            done = TRUE;
        } else {
            GlobalFree(memory);
        }
    }
    CloseClipboard();
    return done;
}
