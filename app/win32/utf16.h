// Tavlo's Windows programs hold UTF-8 text; Win32 takes UTF-16. Every call
// into Win32 converts at the border, the dialogs and the help viewer alike.
#pragma once

#include <string>

std::wstring Widen(const std::string& text);
std::string Narrow(const wchar_t* text, int length = -1);
inline std::string Narrow(const std::wstring& text) {
    return Narrow(text.c_str(), static_cast<int>(text.size()));
}

// The full path of this program's file.
std::wstring ProgramPath();
