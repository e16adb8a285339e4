/*
 * Converts between UTF-8 and UTF-16 by asking Win32 for the length first and converting into a
 * string of just that size second, and finds the program's own path by retrying with a larger
 * buffer.
 */
#include "utf16.h"

#include <windows.h>

std::wstring Widen(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string Narrow(const wchar_t* text, int length) {
    if (text == nullptr || length == 0) {
        return {};
    }
    // Measured here because Win32, given -1 itself, would count the ending zero and put it into
    // the result.
    if (length < 0) {
        length = static_cast<int>(std::wstring(text).size());
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, narrow.data(), size, nullptr, nullptr);
    return narrow;
}

std::wstring ProgramPath() {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = 0;
    // A return equal to the buffer size means the path was cut, so the buffer doubles, from 260 to
    // 520 and on; a path that fits returns less.
    while ((length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) ==
           path.size()) {
        path.resize(path.size() * 2);
    }
    path.resize(length);
    return path;
}
