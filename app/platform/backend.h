// What each backend supplies to the parts of the dialog layer that are the
// same everywhere; the shared parts hold the rules, a backend only reaches
// its window system.
#pragma once

#include "win_defs.h"

class CDialog;

// The dialog that holds the focus: the modal one while a dialog runs
// modally; null when none of the program's dialogs is active.
const CDialog* FocusDialog();

// The full path of this program's file.
CString ProgramFilePath();

// Starts the help viewer "winhlp32.exe" on helpFile at topic, its window
// maximized; false when it could not be started.
bool StartHelpViewer(const CString& helpFile, DWORD topic);
