/*
 * Turns non-negative doubles and counts into text appended to the caller's string. A fixed-point
 * value first goes through an integer route that either appends the whole number or returns false
 * with the string untouched; the second route then cuts and rounds a 17-digit decimal text. Both
 * routes must give the same characters for the same input, so a change to the rounding of one has
 * to be matched in the other. Apart from constant tables there is no shared state.
 */
#include "number_format.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdlib>

namespace tavlo {

namespace {

// Both routes rest on this count: one prints this many digits, the other derives from it how long
// the rounded tail is.
constexpr int kSignificant = 17;

}  // namespace

void AppendFixedFromDigits(std::string& out, double value, int decimals) {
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
        std::from_chars(e + (*e == '+' ? 1 : 0), res.ptr, exponent);

        // How many digits stay: 0.0625 at 3 decimals has exponent -2, so 2 stay ("62") and the
        // next, '5', rounds them up to 0.063. A negative count means the value is below a tenth of
        // the last place and comes out as zeros.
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
            // The carry runs left through nines. When it passes the first digit, a '1' goes in
            // front and the exponent grows: 9.96875 at one decimal keeps "99", which becomes "100"
            // with exponent 1, written 10.0. The spare element of digits holds that extra digit.
            if (up) {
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
    // Places outside the kept digits read as '0', which gives both the zeros after the decimal
    // point and those past the 17th digit.
    const auto digitAt = [&](int place) -> char {
        const int i = exponent - place;
        return i >= 0 && i < count ? digits[i] : '0';
    };
    if (count == 0 || exponent < 0) {
        out.push_back('0');
    } else {
        for (int place = exponent; place >= 0; --place) {
            out.push_back(digitAt(place));
        }
    }
    if (decimals > 0) {
        out.push_back('.');
        for (int place = -1; place >= -decimals; --place) {
            out.push_back(digitAt(place));
        }
    }
}

namespace {

constexpr std::array<std::uint64_t, 20> kPowersOf10 = [] {
    std::array<std::uint64_t, 20> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) {
        p[i] = p[i - 1] * 10;
    }
    return p;
}();

// Zero counts as one digit. The bound of 20 keeps the index inside the table, whose last entry,
// 10^19, still fits in 64 bits.
int DigitCount(std::uint64_t v) {
    int n = 1;
    while (n < 20 && v >= kPowersOf10[static_cast<std::size_t>(n)]) {
        ++n;
    }
    return n;
}

// Rounds the value's exact binary expansion at `decimals` with 128-bit
// integers, deciding half up as the 17-digit text would: the tail counts as
// half when it rounds to half or more at the 17th significant digit. Returns
// false where that cannot be settled cheaply (ties at the 17th digit, tiny
// values, digits past the 17th), for the digit-string path to take over.
bool AppendFixedExactly(std::string& out, double value, int decimals) {
    constexpr int kMaxShortcutDecimals = 14;
    // Written as a negated comparison so that NaN is turned away too. The limits keep the scaled
    // value below 10^17, which fits in 64 bits.
    if (!(value > 0) || value >= 1e3 || decimals > kMaxShortcutDecimals) {
        return false;
    }
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int biased = static_cast<int>(bits >> 52);
    // Subnormal numbers lack the implicit leading bit that is added below.
    if (biased == 0) {
        return false;
    }
    using U128 = unsigned __int128;
    const std::uint64_t mantissa =
        (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int exponent = biased - 1075;  // value = mantissa * 2^exponent
    // Multiplying by 5 is enough, since the powers of two in 10^decimals go into the shift. 53
    // bits times 5^14 stays under 86 bits.
    U128 scaled = mantissa;
    for (int i = 0; i < decimals; ++i) {
        scaled *= 5;
    }
    const int shift = -(exponent + decimals);  // value * 10^decimals = scaled / 2^shift
    std::uint64_t whole = 0;
    bool up = false;
    if (shift <= 0) {
        whole = static_cast<std::uint64_t>(scaled << -shift);
    } else {
        // With at most 72 bits of rest and a scale of at most 10^16, the doubled product below
        // stays under 2^127.
        if (shift > 72) {
            return false;
        }
        whole = static_cast<std::uint64_t>(scaled >> shift);
        // The first significant digit then lies beyond the last decimal, so the digits of whole
        // cannot tell where the 17th one falls.
        if (whole == 0) {
            return false;
        }
        const int tailDigits = kSignificant - DigitCount(whole);
        if (tailDigits <= 0) {
            return false;
        }
        const U128 rest = scaled & ((U128{1} << shift) - 1);
        const U128 scale = kPowersOf10[static_cast<std::size_t>(tailDigits)];
        // The tail rounds up when rest / 2^shift exceeds (scale - 1) / (2 * scale), multiplied out
        // to avoid division. With one tail digit the limit is 0.45, because 0.45 would already
        // round to 0.5.
        const U128 lhs = 2 * rest * scale;
        const U128 rhs = (scale - 1) << shift;
        if (lhs == rhs) {
            return false;
        }
        up = lhs > rhs;
    }
    const std::uint64_t rounded = whole + (up ? 1 : 0);
    std::array<char, 24> digits{};
    const auto res = std::to_chars(digits.data(), digits.data() + digits.size(), rounded);
    const auto length = static_cast<int>(res.ptr - digits.data());
    // Negative when zeros must follow the point: 0.05 at 3 decimals gives "50", so -1, and one
    // zero is put before it for 0.050.
    const int integerDigits = length - decimals;
    if (integerDigits <= 0) {
        out.push_back('0');
    } else {
        out.append(digits.data(), static_cast<std::size_t>(integerDigits));
    }
    if (decimals > 0) {
        out.push_back('.');
        if (integerDigits < 0) {
            out.append(static_cast<std::size_t>(-integerDigits), '0');
        }
        const int from = integerDigits < 0 ? 0 : integerDigits;
        out.append(digits.data() + from, static_cast<std::size_t>(length - from));
    }
    return true;
}

}  // namespace

void AppendFixed(std::string& out, double value, int decimals) {
    // A false return has appended nothing, so the second route can write to the same string.
    if (!AppendFixedExactly(out, value, decimals)) {
        AppendFixedFromDigits(out, value, decimals);
    }
}

void AppendPadded(std::string& out, std::string_view text, int width, bool left) {
    // Signed, so that a text longer than the width gives a negative pad and is appended whole.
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

}  // namespace tavlo
