// The dialogs hold UTF-8 text; Win32 takes UTF-16. Every call into Win32
// converts at the border.
#pragma once

#include <string>

#include "win_defs.h"

std::wstring Widen(const CString& text);
CString Narrow(const wchar_t* text, int length = -1);
inline CString Narrow(const std::wstring& text) {
    return Narrow(text.c_str(), static_cast<int>(text.size()));
}

// The full path of this program's file.
std::wstring ProgramPath();
