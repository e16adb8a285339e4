// Dialog units: template coordinates scaled by the dialog font, so that a
// layout keeps its proportions with whatever font stands in for the one the
// template names.
#pragma once

#include <QFont>
#include <QRect>

struct DialogBaseUnits {
    int cx = 0;  // average character width in pixels
    int cy = 0;  // character height in pixels
};

// The average width is taken over the 52 Latin letters and rounded, the
// height is the font's full line height.
DialogBaseUnits BaseUnitsFor(const QFont& font);

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c);

// Horizontal units are a quarter of the average width, vertical units an
// eighth of the height.
QRect MapDialogRect(const QRect& units, const DialogBaseUnits& base);
