// The Win32 menu behind a CMenu.
#pragma once

#include "cmenu.h"

struct CMenu::Impl {
    HMENU menu = nullptr;
    // Set for a window's system menu, which the window owns.
    HWND systemMenuOf = nullptr;
};
