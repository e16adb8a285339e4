/*
 * Turns dialog units into pixels, using the font's measured size as the scale.
 */
#include "dialog_units.h"

#include <QFontMetrics>
#include <cstdint>
#include <cstdlib>

DialogBaseUnits BaseUnitsFor(const QFont& font) {
    const QFontMetrics metrics(font);
    const int alphabet = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Rounds in integers: an alphabet 318 pixels wide gives 12, then 13 / 2 = 6.
    return {(alphabet / 26 + 1) / 2, metrics.height()};
}

int MulDiv(int a, int b, int c) {
    if (c == 0) {
        return -1;
    }
    // The 64-bit product cannot overflow. Rounding works on magnitudes: 7 * 6 / 4 gives (42 + 2) /
    // 4 = 11, and -7 gives -11.
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const std::int64_t half = std::llabs(c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const std::int64_t magnitude = (std::llabs(product) + half) / std::llabs(c);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

QRect MapDialogRect(const QRect& units, const DialogBaseUnits& base) {
    return {MulDiv(units.x(), base.cx, 4), MulDiv(units.y(), base.cy, 8),
            MulDiv(units.width(), base.cx, 4), MulDiv(units.height(), base.cy, 8)};
}
