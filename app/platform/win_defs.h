// Names and numbers of the window services that the dialogs are written
// against, with Qt types standing in for the handles.
#pragma once

#include <QIcon>
#include <QString>

using CString = QString;
using HICON = QIcon;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// The standard Help command and the base of dialog help topics.
inline constexpr unsigned ID_HELP = 0xE146;
inline constexpr unsigned HID_BASE_RESOURCE = 0x20000;

// System commands; the low four bits are the platform's own.
inline constexpr unsigned SC_MASK = 0xFFF0;
inline constexpr unsigned SC_MOVE = 0xF010;
inline constexpr unsigned SC_CLOSE = 0xF060;

inline constexpr unsigned MF_STRING = 0x0000;
inline constexpr unsigned MF_SEPARATOR = 0x0800;

inline constexpr unsigned MB_OK = 0x0000;
inline constexpr unsigned MB_ICONWARNING = 0x0030;

inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMAXIMIZED = 3;

inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;

inline constexpr unsigned OFN_OVERWRITEPROMPT = 0x0002;
inline constexpr unsigned OFN_HIDEREADONLY = 0x0004;

// A chooser's path buffer, terminator included.
inline constexpr int MAX_PATH = 260;

// The first return value of WinExec that means success.
inline constexpr unsigned kWinExecOk = 32;
