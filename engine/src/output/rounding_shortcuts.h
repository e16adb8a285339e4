// The fast ways to the matrix file's fixed-point text, each held to
// AppendFixed, the code of record (number_format.h), by the tests: a value
// rounded to an integer of its last decimal, by a quick tier in double
// precision or a tier of 128-bit integers, and that integer written as text
// through a raw pointer.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "output/number_format.h"

namespace tavlo {

// The most decimals that the shortcuts round; past them only AppendFixed.
inline constexpr int kMaxRoundedDecimals = 14;

// The 128-bit tier: sets `rounded` to value x 10^decimals rounded to an
// integer exactly as AppendFixed rounds, half up on the value's 17
// significant digits. Works on the exact binary expansion with 128-bit
// integers and returns false where that cannot be settled cheaply: decimals
// past kMaxRoundedDecimals, negative or tiny values, values of 1000 or more,
// and digits past the 17th at `decimals`.
bool RoundFixedExactly(double value, int decimals, std::uint64_t& rounded);

// Up to this many decimals the quick tier mostly does without 128-bit
// integers.
inline constexpr int kQuickDecimals = 9;

namespace detail {

inline constexpr std::array<double, kQuickDecimals + 1> kPowersOf10Double =
    Powers<double, kQuickDecimals + 1>(10.0);

// Twice the reach below a half within which the fraction of value x
// 10^decimals may still round up at the 17th significant digit: below 1000
// those digits keep at least 14 - decimals of its decimals.
inline constexpr std::array<double, kQuickDecimals + 1> kHalfZone = [] {
    std::array<double, kQuickDecimals + 1> z{};
    for (int d = 0; d <= kQuickDecimals; ++d) {
        z[static_cast<std::size_t>(d)] =
            1.0 / static_cast<double>(kPowersOf10[static_cast<std::size_t>(14 - d)]);
    }
    return z;
}();

}  // namespace detail

// The quick tier: the same as RoundFixedExactly, up to kQuickDecimals, for
// values that lie plainly away from a half. The product is taken in double
// precision, which is off by less than 2^-52 of itself: unless its fraction
// lies that close to a half, or to the zone below a half that the 17 digits
// round up, the rounding goes the same way as the exact one. Returns false
// for every other value.
inline bool RoundFixedQuickly(double value, int decimals, std::uint64_t& rounded) {
    if (decimals >= 0 && decimals <= kQuickDecimals && value >= 0 && value < 1e3) {
        const double scaled = value * detail::kPowersOf10Double[static_cast<std::size_t>(decimals)];
        const auto whole = static_cast<std::uint64_t>(scaled);
        // Both subtractions are exact where the margin is not plainly met.
        const double fromHalf = (scaled - static_cast<double>(whole)) - 0.5;
        const double margin =
            detail::kHalfZone[static_cast<std::size_t>(decimals)] + scaled * 0x1p-51;
        // One well-predicted branch: which way a value goes is as good as
        // random, and known only at the end of a long chain of arithmetic.
        if (std::fabs(fromHalf) > margin) {
            rounded = whole + (fromHalf > 0 ? 1 : 0);
            return true;
        }
    }
    return false;
}

// The quick tier where it settles the value, the 128-bit tier where not.
inline bool RoundFixed(double value, int decimals, std::uint64_t& rounded) {
    return RoundFixedQuickly(value, decimals, rounded) ||
           RoundFixedExactly(value, decimals, rounded);
}

// The length of the text that WriteRounded<N> writes.
template <int N>
std::ptrdiff_t RoundedLength(std::uint64_t rounded) {
    constexpr std::uint64_t kScale = detail::kPowersOf10[N];
    return (N > 0 ? N + 2 : 1) + static_cast<std::ptrdiff_t>(rounded >= 10 * kScale) +
           static_cast<std::ptrdiff_t>(rounded >= 100 * kScale) +
           static_cast<std::ptrdiff_t>(rounded >= 1000 * kScale);
}

// Writes the text of `rounded` / 10^N with exactly N decimals, where
// `rounded` is at most 1000 x 10^N, as RoundFixed gives below 1000.
// Writes at most N + 5 characters and returns the end.
template <int N>
char* WriteRounded(char* out, std::uint64_t rounded) {
    constexpr std::uint64_t kScale = detail::kPowersOf10[N];
    const std::uint64_t whole = rounded / kScale;
    std::uint64_t fraction = rounded - whole * kScale;
    if constexpr (std::endian::native == std::endian::little) {
        // All four digits of the whole part at once, the leading zeros
        // shifted out: its length varies from value to value.
        std::uint16_t high = 0;
        std::uint16_t low = 0;
        std::memcpy(&high, &detail::kDigitPairs[2 * (whole / 100)], 2);
        std::memcpy(&low, &detail::kDigitPairs[2 * (whole % 100)], 2);
        const int skipped = 3 - static_cast<int>(whole >= 10) - static_cast<int>(whole >= 100) -
                            static_cast<int>(whole >= 1000);
        const std::uint32_t digits =
            (std::uint32_t{high} | (std::uint32_t{low} << 16)) >> (8 * skipped);
        std::memcpy(out, &digits, 4);
        out += 4 - skipped;
    } else if (whole < 10) {
        *out++ = static_cast<char>('0' + whole);
    } else if (whole < 100) {
        detail::WritePair(out, whole);
        out += 2;
    } else if (whole < 1000) {
        out[0] = static_cast<char>('0' + whole / 100);
        detail::WritePair(out + 1, whole % 100);
        out += 3;
    } else {
        detail::WritePair(out, whole / 100);
        detail::WritePair(out + 2, whole % 100);
        out += 4;
    }
    if constexpr (N > 0) {
        *out++ = '.';
        for (int i = N; i >= 2; i -= 2) {
            detail::WritePair(out + i - 2, fraction % 100);
            fraction /= 100;
        }
        if constexpr (N % 2 != 0) {
            out[0] = static_cast<char>('0' + fraction);
        }
        out += N;
    }
    return out;
}

}  // namespace tavlo
