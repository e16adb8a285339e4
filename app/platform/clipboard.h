// The system clipboard.
#pragma once

#include "win_defs.h"

// Puts text on the clipboard in place of what it held; FALSE when the
// clipboard could not be opened.
BOOL SetClipboardText(const CString& text);
