// Fixed-point text for the distance matrix, without printf: the C library
// rounds exact binary ties to even and prints every exact digit, while the
// matrix file takes 17 significant digits, rounds half up at the last
// decimal and writes zeros past the 17th digit.
#pragma once

#include <cstdint>
#include <string>

namespace tavlo {

// Appends `value` (finite, not negative) with exactly `decimals` decimals.
void AppendFixed(std::string& out, double value, int decimals);

// The same text, always taken from the value's 17 significant digits; the
// reference for AppendFixed's exact integer shortcut.
void AppendFixedFromDigits(std::string& out, double value, int decimals);

// Appends `text` padded with spaces to `width`: on the left when `left`
// is false (right-justified), on the right when true.
void AppendPadded(std::string& out, std::string_view text, int width, bool left);

// Appends `count` right-justified in at least `width` characters.
void AppendCount(std::string& out, std::uint64_t count, int width);

}  // namespace tavlo
