// The platform's message box, titled with the application's name.
#pragma once

#include <QString>

// The program file's name without its extension, unless the application
// object names itself.
QString AfxGetAppName();

// Runs a modal message box over the active window; returns the button's id.
int AfxMessageBox(const QString& text, unsigned type);
