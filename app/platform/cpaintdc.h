// Painting a dialog while it handles OnPaint.
#pragma once

#include <memory>

#include "win_defs.h"

class CDialog;

class CPaintDC {
public:
    explicit CPaintDC(CDialog* window);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    // Fills the client area as the background behind a minimized icon.
    void IconEraseBackground();
    // Draws the icon at its SM_CXICON by SM_CYICON size.
    BOOL DrawIcon(int x, int y, HICON icon);

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};
