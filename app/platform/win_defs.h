// Names and numbers of the window services that the dialogs are written
// against. On Windows they are the system's own; elsewhere this layer gives
// the same names the same values. Text is UTF-8 on every platform.
#pragma once

#include <cstdint>
#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else

using BOOL = int;
using UINT = unsigned;
using DWORD = std::uint32_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LPARAM = std::intptr_t;

// An icon of the program's resources; the backend owns what it points to.
// The tag is the one Windows gives it.
struct HICON__;  // NOLINT(bugprone-reserved-identifier)
using HICON = HICON__*;

inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;

// System commands; the low four bits are the platform's own.
inline constexpr UINT SC_MOVE = 0xF010;
inline constexpr UINT SC_CLOSE = 0xF060;

inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_SEPARATOR = 0x0800;

inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_ICONWARNING = 0x0030;

inline constexpr UINT BST_UNCHECKED = 0;
inline constexpr UINT BST_CHECKED = 1;
inline constexpr UINT BST_INDETERMINATE = 2;

inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMAXIMIZED = 3;

inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;

inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x0002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x0004;

// A chooser's path buffer, terminator included.
inline constexpr int MAX_PATH = 260;

// Only the icon sizes are asked for.
int GetSystemMetrics(int index);

// Starts the command line's program without a shell; returns a value above
// 31 when it started.
UINT WinExec(const char* commandLine, UINT showCmd);

#endif

// The mask that leaves the platform's own bits out of a system command.
inline constexpr UINT kSysCommandMask = 0xFFF0;

// The standard Help command and the base of dialog help topics.
inline constexpr UINT ID_HELP = 0xE146;
inline constexpr DWORD HID_BASE_RESOURCE = 0x20000;

// The first return value of WinExec that means success.
inline constexpr UINT kWinExecOk = 32;

// UTF-8 text.
using CString = std::string;

struct CPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const CPoint&, const CPoint&) = default;
};

struct CSize {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const CSize&, const CSize&) = default;
};

struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    [[nodiscard]] int Width() const { return right - left; }
    [[nodiscard]] int Height() const { return bottom - top; }
    [[nodiscard]] CSize Size() const { return {Width(), Height()}; }
    friend bool operator==(const CRect&, const CRect&) = default;
};
