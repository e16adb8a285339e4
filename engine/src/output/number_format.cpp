/*
 * Turns values and counts into text appended to the caller's string. AppendFixed takes the decimal
 * digits of a double, rounds them as characters and lays them out around the point; counts are
 * padded on the left. While a TextCursor lives, its string is longer than the text in it, so a
 * writer must report its end through advanceTo() before the cursor cuts the string back.
 */
#include "output/number_format.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace tavlo {

// The resize may move the characters, so both pointers are rebuilt from the offset, and a pointer
// got from room() earlier is stale.
void TextCursor::grow(std::size_t n) {
    const auto used = static_cast<std::size_t>(at_ - text_.data());
    text_.resize(used + 2 * n);
    at_ = text_.data() + used;
    end_ = text_.data() + text_.size();
}

namespace {

constexpr int kSignificant = 17;

}  // namespace

// A value not above zero, NaN included, skips the digit work and is written as zero, so callers
// must sort NaN out first.
void AppendFixed(std::string& out, double value, int decimals) {
    // digits[0..count) are the significant digits; digits[i] has the place
    // value 10^(exponent - i).
    std::array<char, kSignificant + 1> digits{};
    int count = 0;
    int exponent = 0;
    if (value > 0) {
        std::array<char, 40> sci{};
        const auto res = std::to_chars(sci.data(), sci.data() + sci.size(), value,
                                       std::chars_format::scientific, kSignificant - 1);
        const char* p = sci.data();
        std::array<char, kSignificant> all{};
        all[0] = p[0];
        for (int i = 1; i < kSignificant; ++i) {
            all[i] = p[i + 1];
        }
        const char* e = p + kSignificant + 2;  // after "d.dddddddddddddddde"
        // from_chars accepts no plus sign, so it is stepped over.
        std::from_chars(e + (*e == '+' ? 1 : 0), res.ptr, exponent);

        // Counts the digits before the cut: 0.0123 at 3 decimals has exponent -2 and keeps 2. At 0
        // the first digit still decides the rounding, so 0.006 at 2 decimals gives 0.01; below 0
        // the result is zero.
        const int kept = exponent + decimals + 1;
        if (kept >= kSignificant) {
            count = kSignificant;
            for (int i = 0; i < count; ++i) {
                digits[i] = all[i];
            }
        } else if (kept >= 0) {
            const bool up = all[kept] >= '5';
            count = kept;
            for (int i = 0; i < count; ++i) {
                digits[i] = all[i];
            }
            if (up) {
                // The carry runs left through the nines. If it passes the first digit, a 1 goes in
                // front: 9.996 at 2 decimals turns 999 into 1000 with exponent 1, giving 10.00.
                // The extra place in `digits` is for this.
                int i = count - 1;
                while (i >= 0 && digits[i] == '9') {
                    digits[i] = '0';
                    --i;
                }
                if (i >= 0) {
                    ++digits[i];
                } else {
                    for (int k = count; k > 0; --k) {
                        digits[k] = digits[k - 1];
                    }
                    digits[0] = '1';
                    ++count;
                    ++exponent;
                }
            }
        }
    }
    const bool belowOne = count == 0 || exponent < 0;
    const int integerDigits = belowOne ? 1 : exponent + 1;
    const int fractionDigits = std::max(decimals, 0);
    TextCursor text(out, static_cast<std::size_t>(integerDigits + 1 + fractionDigits));
    char* p = text.room(0);
    // Writes the digits of indices [from, to): zeros outside [0, count).
    const auto put = [&](int from, int to) {
        // For 0.0123 at 4 decimals the fraction runs from -1 to 3: one zero, then 123.
        const int zerosBefore = std::max(std::min(-from, to - from), 0);
        std::memset(p, '0', static_cast<std::size_t>(zerosBefore));
        p += zerosBefore;
        from += zerosBefore;
        const int copied = std::max(std::min(count - from, to - from), 0);
        std::memcpy(p, digits.data() + std::max(from, 0), static_cast<std::size_t>(copied));
        p += copied;
        const int zerosAfter = std::max(to - from - copied, 0);
        std::memset(p, '0', static_cast<std::size_t>(zerosAfter));
        p += zerosAfter;
    };
    if (belowOne) {
        *p++ = '0';
    } else {
        put(0, exponent + 1);
    }
    if (fractionDigits > 0) {
        *p++ = '.';
        put(exponent + 1, exponent + 1 + fractionDigits);
    }
    text.advanceTo(p);
}

namespace {

// A 64-bit count has at most 20 digits, so it fits `text`; one longer than `width` is written
// whole.
char* WriteCount(char* out, std::uint64_t count, int width) {
    std::array<char, 24> text{};
    const auto res = std::to_chars(text.data(), text.data() + text.size(), count);
    const auto length = static_cast<int>(res.ptr - text.data());
    const int pad = std::max(width - length, 0);
    std::memset(out, ' ', static_cast<std::size_t>(pad));
    std::memcpy(out + pad, text.data(), static_cast<std::size_t>(length));
    return out + pad + length;
}

}  // namespace

void AppendPadded(std::string& out, std::string_view text, int width, bool left) {
    const int pad = width - static_cast<int>(text.size());
    if (!left && pad > 0) {
        out.append(static_cast<std::size_t>(pad), ' ');
    }
    out.append(text);
    if (left && pad > 0) {
        out.append(static_cast<std::size_t>(pad), ' ');
    }
}

void AppendCount(std::string& out, std::uint64_t count, int width) {
    std::array<char, 24> text{};
    const auto res = std::to_chars(text.data(), text.data() + text.size(), count);
    AppendPadded(out,
                 std::string_view(text.data(), static_cast<std::size_t>(res.ptr - text.data())),
                 width, false);
}

// Taken once either count has six digits, more than WriteCount5 can hold. Two counts of 20 digits,
// the slash and the space make up kCountPairRoom.
char* detail::WriteCountPairWide(char* out, std::uint64_t diffs, std::uint64_t compared) {
    out = WriteCount(out, diffs, 5);
    *out++ = '/';
    out = WriteCount(out, compared, 5);
    *out++ = ' ';
    return out;
}

// Appends the statistics text of `count` pairs.
void AppendCountPairs(std::string& out, const PairCount* pairs, std::size_t count) {
    // Room for the usual length of every pair, and for one of any length.
    TextCursor text(out, count * kCountPairLength + kCountPairRoom);
    char* at = text.room(kCountPairRoom);
    for (std::size_t i = 0; i < count; ++i) {
        // A wide pair takes more than its reserved 12 characters, so room is checked for each
        // pair, and `at` may move to another buffer.
        at = WriteCountPair(text.roomAt(at, kCountPairRoom), pairs[i].diffs, pairs[i].compared);
    }
    text.advanceTo(at);
}

}  // namespace tavlo
