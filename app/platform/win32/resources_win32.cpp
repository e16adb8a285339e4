#include "resources.h"

#include "utf16.h"

CString LoadResString(UINT id) {
    const wchar_t* text = nullptr;
    // With no buffer, LoadStringW points into the resource itself.
    const int length =
        LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 ? Narrow(text, length) : CString();
}

HICON LoadResIcon(UINT id) { return LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id)); }
