// The Qt widgets behind the layer's dialogs and menus, for the backend and
// its tests.
#pragma once

#include <QDialog>
#include <QMenu>

#include "platform/cdialog.h"
#include "platform/cmenu.h"

// Null once the window has been destroyed.
QDialog* QtWindowOf(const CDialog& dialog);
// Null until the menu has been made.
QMenu* QtMenuOf(const CMenu& menu);
