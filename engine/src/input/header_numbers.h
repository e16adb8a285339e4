// The numbers of a PHYLIP header: the taxon count and the site count, two
// decimal integers, each optionally signed, after white space that may hold
// line ends. Every reader of the header reads them here, by one rule.
#pragma once

#include <climits>
#include <cstdint>
#include <cstdio>

#include "base/text_chars.h"

namespace tavlo {

// The range of a header number: a 64-bit integer's. The numbers are claims
// (the site count is only echoed), so a claim past an int's range is read as
// it stands; a longer run of digits is refused as soon as it leaves the
// range, so that a run of garbage digits is never read to its end.
inline constexpr long long kLeastHeaderNumber = LLONG_MIN;
inline constexpr long long kMostHeaderNumber = LLONG_MAX;

// The most taxa that a run can hold: the close-pair search and the taxa's
// differences number them in 32 bits.
inline constexpr long long kMostTaxa = UINT32_MAX;

enum class HeaderNumber {
    Read,
    Missing,  // no digit after the white space and an optional sign
    TooLong,  // digits past the range
};

// Skips white space in `in` and reads one header number into `value`.
// `in` has peek() and get(), each giving the next byte or EOF. Anything but
// Read leaves `value` as it was, having taken what it read.
template <typename Bytes>
HeaderNumber ReadHeaderNumber(Bytes& in, long long& value) {
    while (in.peek() != EOF && IsWhiteSpace(static_cast<char>(in.peek()))) {
        in.get();
    }
    bool negative = false;
    if (in.peek() == '+' || in.peek() == '-') {
        negative = in.get() == '-';
    }
    if (in.peek() < '0' || in.peek() > '9') {
        return HeaderNumber::Missing;
    }
    // The magnitude may reach one past kMostHeaderNumber, for LLONG_MIN.
    const std::uint64_t most = static_cast<std::uint64_t>(kMostHeaderNumber) + (negative ? 1 : 0);
    std::uint64_t v = 0;
    while (in.peek() >= '0' && in.peek() <= '9') {
        const auto digit = static_cast<std::uint64_t>(in.get() - '0');
        if (v > (most - digit) / 10) {
            return HeaderNumber::TooLong;
        }
        v = v * 10 + digit;
    }
    value = negative ? static_cast<long long>(0 - v) : static_cast<long long>(v);
    return HeaderNumber::Read;
}

}  // namespace tavlo
