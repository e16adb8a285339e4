// The Win32 menu behind a CMenu.
#pragma once

#include "cmenu.h"

struct CMenu::Impl {
    HMENU menu = nullptr;
    // A window's system menu sets this to its window, which owns the menu.
    HWND systemMenuOf = nullptr;
};
