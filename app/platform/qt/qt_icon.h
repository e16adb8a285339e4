// What an icon handle stands for on this backend.
#pragma once

#include <QIcon>

#include "platform/win_defs.h"

struct HICON__ {  // NOLINT(bugprone-reserved-identifier)
    QIcon icon;
};

// A null icon for a null handle.
inline QIcon QtIcon(HICON icon) { return icon != nullptr ? icon->icon : QIcon(); }
