// The platform's message box, titled with the application's name.
#pragma once

#include "win_defs.h"

// The program file's name without its extension, unless the application
// object names itself.
CString AfxGetAppName();

// Runs a modal message box over the active dialog; returns the button's id.
int AfxMessageBox(const CString& text, UINT type = MB_OK);
