// The Qt widgets behind the layer's dialogs and menus, for the backend and
// its tests.
#pragma once

class CDialog;
class CMenu;
class QDialog;
class QMenu;

// Null once the window has been destroyed.
QDialog* QtWindowOf(const CDialog& dialog);
// Null until the menu has been made.
QMenu* QtMenuOf(const CMenu& menu);
