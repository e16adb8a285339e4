// Numbers of the program's resources and of their controls.
#pragma once

#include "platform/win_defs.h"

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDD_ALIGN_DIALOG = 102;
inline constexpr int IDR_MAINFRAME = 128;

inline constexpr int IDC_IN_FILE = 1001;
inline constexpr int IDC_OUT_FILE = 1002;
inline constexpr int IDC_STATUS = 1003;
inline constexpr int IDC_PROCESS = 1004;
inline constexpr int IDC_POINT_TO_NORMAL = 1005;
inline constexpr int IDC_NORMAL_TO_POINT = 1006;
inline constexpr int IDC_HELP_BUTTON = 1007;
inline constexpr int IDC_PDIST_FILE = 1009;
inline constexpr int IDC_AS_PERCENT = 1010;
inline constexpr int IDC_AS_SIMILARITY = 1011;
inline constexpr int IDC_DECIMALS = 1013;

// The system-menu command that opens the About box.
inline constexpr UINT IDM_ABOUTBOX = 0x0010;
