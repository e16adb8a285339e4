// What stands behind a CMenu on this backend.
#pragma once

#include <QMenu>
#include <QPointer>

#include "platform/cmenu.h"

struct CMenu::Impl {
    Impl() = default;
    ~Impl() { delete menu; }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // A system menu's belongs to its window, which may delete it first.
    QPointer<QMenu> menu;
    // The dialog whose system menu this is; null for a popup menu.
    CDialog* systemOwner = nullptr;
};
