#include "output/rounding_shortcuts.h"

namespace tavlo {

namespace {

// The significant digits that the matrix file's text keeps.
constexpr int kSignificant = 17;

constexpr std::array<std::uint64_t, kMaxRoundedDecimals + 1> kPowersOf5 =
    detail::Powers<std::uint64_t, kMaxRoundedDecimals + 1>(5);

// The decimal digits of v, at least 1.
int DigitCount(std::uint64_t v) {
    const int guess = static_cast<int>((std::bit_width(v) * 1233) >> 12);
    return guess + (v >= detail::kPowersOf10[static_cast<std::size_t>(guess)] ? 1 : 0);
}

}  // namespace

bool RoundFixedExactly(double value, int decimals, std::uint64_t& rounded) {
    using U128 = unsigned __int128;
    if (decimals < 0 || decimals > kMaxRoundedDecimals) {
        return false;
    }
    if (value == 0) {
        rounded = 0;
        return true;
    }
    if (!(value > 0) || value >= 1e3) {
        return false;
    }
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int biased = static_cast<int>(bits >> 52);
    // value = mantissa x 2^-(shift + decimals); below 1000, shift is positive.
    const int shift = 1075 - biased - decimals;
    if (biased == 0 || shift > 72) {
        return false;
    }
    const std::uint64_t mantissa =
        (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const U128 scaled = U128{mantissa} * kPowersOf5[static_cast<std::size_t>(decimals)];
    const U128 one = U128{1} << shift;
    const auto whole = static_cast<std::uint64_t>(scaled >> shift);
    const U128 rest = scaled & (one - 1);
    // The decimals of value x 10^decimals that the 17 significant digits keep.
    int tailDigits = kSignificant;
    if (whole != 0) {
        tailDigits -= DigitCount(whole);
        if (tailDigits <= 0) {
            return false;
        }
    } else if (10 * rest < one) {
        // Below a tenth of the last decimal: no 17-digit text reaches a half.
        rounded = 0;
        return true;
    }
    // Up when the fraction rest / one, rounded to tailDigits decimals, is a
    // half or more: when its shortfall from a half is under half a unit of
    // the last kept digit. The shortfall never lies exactly there, as
    // 10^tailDigits x shortfall is never a power of 2; from 2^70 on it is
    // too large.
    bool up = true;
    if (2 * rest < one) {
        const U128 shortfall = one - 2 * rest;
        up = (shortfall >> 70) == 0 &&
             detail::kPowersOf10[static_cast<std::size_t>(tailDigits)] * shortfall < one;
    }
    rounded = whole + (up ? 1 : 0);
    return true;
}

}  // namespace tavlo
