// Fixed-point text for the result files, without printf: the C library
// rounds exact binary ties to even and prints every exact digit, while the
// matrix file takes 17 significant digits, rounds half up at the last
// decimal and writes zeros past the 17th digit. AppendFixed is the code of
// record for that text; rounding_shortcuts.h holds the faster ways to it.
#pragma once

#include <array>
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

// Appends `value` (finite, not negative) with exactly `decimals` decimals:
// its 17 significant digits, rounded half up digit by digit at the last
// decimal, and zeros past the 17th digit.
void AppendFixed(std::string& out, double value, int decimals);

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

inline constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> d{};
    for (std::size_t i = 0; i < 100; ++i) {
        d[2 * i] = static_cast<char>('0' + i / 10);
        d[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return d;
}();

inline void WritePair(char* out, std::uint64_t twoDigits) {
    std::memcpy(out, &kDigitPairs[2 * twoDigits], 2);
}

}  // namespace detail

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
