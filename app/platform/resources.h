// The program's own resources, read from what is compiled into the program.
#pragma once

#include "win_defs.h"

// Empty when the string table has no such string.
CString LoadResString(UINT id);

// Null when there is no such icon. The icon lasts as long as the program.
HICON LoadResIcon(UINT id);
