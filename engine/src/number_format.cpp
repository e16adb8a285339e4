#include "number_format.h"

#include <array>
#include <charconv>
#include <cstdlib>

namespace tavlo {

namespace {

constexpr int kSignificant = 17;

}  // namespace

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
        std::from_chars(e + (*e == '+' ? 1 : 0), res.ptr, exponent);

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

}  // namespace tavlo
