// Fixed-point text for the distance matrix, without printf: the C library
// rounds exact binary ties to even and prints every exact digit, while the
// matrix file takes 17 significant digits, rounds half up at the last
// decimal and writes zeros past the 17th digit.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "count/pair_counts.h"

namespace tavlo {

// Room at the end of a string, written through a raw pointer so that a row
// of values costs no per-character bookkeeping. The string is cut back to
// what was written when the cursor goes.
class TextCursor {
public:
    TextCursor(std::string& text, std::size_t room) : text_(text) {
        const std::size_t used = text.size();
        text.resize(used + room);
        at_ = text.data() + used;
        end_ = text.data() + text.size();
    }
    ~TextCursor() { text_.resize(static_cast<std::size_t>(at_ - text_.data())); }
    TextCursor(const TextCursor&) = delete;
    TextCursor& operator=(const TextCursor&) = delete;

    // Where the next characters go, with room for at least `n` of them.
    char* room(std::size_t n) {
        if (static_cast<std::size_t>(end_ - at_) < n) {
            grow(n);
        }
        return at_;
    }
    // The characters up to `end` are written.
    void advanceTo(char* end) { at_ = end; }
    // The same as advanceTo(at), then room(n): the characters up to `at` are
    // written, and the next go there or, when it lacks room, where room() says.
    char* roomAt(char* at, std::size_t n) {
        if (static_cast<std::size_t>(end_ - at) >= n) {
            return at;
        }
        at_ = at;
        grow(n);
        return at_;
    }
    void append(std::string_view text) {
        char* at = room(text.size());
        std::memcpy(at, text.data(), text.size());
        at_ = at + text.size();
    }

private:
    void grow(std::size_t n);

    std::string& text_;
    char* at_ = nullptr;
    char* end_ = nullptr;
};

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

// The statistics text of one pair: both counts right-justified in 5
// characters, a slash between, a space after. Writes at most
// kCountPairRoom characters and returns the end; the usual length is
// kCountPairLength.
inline constexpr std::size_t kCountPairLength = 12;
inline constexpr std::size_t kCountPairRoom = 42;
inline char* WriteCountPair(char* out, std::uint64_t diffs, std::uint64_t compared);
// Appends the statistics text of `count` pairs.
void AppendCountPairs(std::string& out, const PairCount* pairs, std::size_t count);

inline constexpr int kMaxRoundedDecimals = 14;

namespace detail {

template <typename T, std::size_t N>
constexpr std::array<T, N> Powers(T base) {
    std::array<T, N> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < N; ++i) {
        p[i] = p[i - 1] * base;
    }
    return p;
}

inline constexpr std::array<std::uint64_t, 20> kPowersOf10 = Powers<std::uint64_t, 20>(10);
inline constexpr std::array<std::uint64_t, kMaxRoundedDecimals + 1> kPowersOf5 =
    Powers<std::uint64_t, kMaxRoundedDecimals + 1>(5);

inline constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> d{};
    for (std::size_t i = 0; i < 100; ++i) {
        d[2 * i] = static_cast<char>('0' + i / 10);
        d[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return d;
}();

// The decimal digits of v, at least 1.
inline int DigitCount(std::uint64_t v) {
    const int guess = static_cast<int>((std::bit_width(v) * 1233) >> 12);
    return guess + (v >= kPowersOf10[static_cast<std::size_t>(guess)] ? 1 : 0);
}

inline void WritePair(char* out, std::uint64_t twoDigits) {
    std::memcpy(out, &kDigitPairs[2 * twoDigits], 2);
}

}  // namespace detail

// Sets `rounded` to value x 10^decimals rounded to an integer exactly as
// AppendFixedFromDigits rounds: half up on the value's 17 significant
// digits. Works on the exact binary expansion with 128-bit integers and
// returns false where that cannot be settled cheaply: decimals past
// kMaxRoundedDecimals, negative or tiny values, values of 1000 or more, and
// digits past the 17th at `decimals`.
bool RoundFixedExactly(double value, int decimals, std::uint64_t& rounded);

// Up to this many decimals RoundFixed mostly does without 128-bit integers.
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

// The same as RoundFixedExactly. Up to kQuickDecimals the product is taken in
// double precision, which is off by less than 2^-52 of itself: unless its
// fraction lies that close to a half, or to the zone below a half that the
// 17 digits round up, the rounding goes the same way as the exact one.
inline bool RoundFixed(double value, int decimals, std::uint64_t& rounded) {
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
    return RoundFixedExactly(value, decimals, rounded);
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

namespace detail {

// `count` right-justified in 5 characters, for counts below 100,000.
inline void WriteCount5(char* out, std::uint64_t count) {
    const std::uint64_t high = count / 10000;
    const std::uint64_t low = count - high * 10000;
    std::array<char, 4> tail{};
    WritePair(tail.data(), low / 100);
    WritePair(tail.data() + 2, low % 100);
    // Leading zeros become spaces without a branch on the count's length.
    out[0] = count < 10000 ? ' ' : static_cast<char>('0' + high);
    out[1] = count < 1000 ? ' ' : tail[0];
    out[2] = count < 100 ? ' ' : tail[1];
    out[3] = count < 10 ? ' ' : tail[2];
    out[4] = tail[3];
}

char* WriteCountPairWide(char* out, std::uint64_t diffs, std::uint64_t compared);

}  // namespace detail

inline char* WriteCountPair(char* out, std::uint64_t diffs, std::uint64_t compared) {
    if (diffs >= 100000 || compared >= 100000) {
        return detail::WriteCountPairWide(out, diffs, compared);
    }
    detail::WriteCount5(out, diffs);
    out[5] = '/';
    detail::WriteCount5(out + 6, compared);
    out[11] = ' ';
    return out + kCountPairLength;
}

}  // namespace tavlo
