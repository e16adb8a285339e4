// The numbers of a PHYLIP header: the taxon count and the site count, two
// decimal integers, each optionally signed, after white space that may hold
// line ends. Every reader of the header reads them here, by one rule.
#pragma once

#include <climits>
#include <cstdio>

#include "base/text_chars.h"

namespace tavlo {

// The range of a header number: an int's, the range in which the header is
// written again. A longer run of digits is refused as soon as it leaves the
// range, so that a run of garbage digits is never read to its end.
inline constexpr long long kLeastHeaderNumber = INT_MIN;
inline constexpr long long kMostHeaderNumber = INT_MAX;

// Skips white space in `in` and reads one header number into `value`.
// `in` has peek() and get(), each giving the next byte or EOF. Returns false,
// having taken what it read, where no digit follows the white space and an
// optional sign, or the number lies outside the range.
template <typename Bytes>
bool ReadHeaderNumber(Bytes& in, long long& value) {
    while (in.peek() != EOF && IsWhiteSpace(static_cast<char>(in.peek()))) {
        in.get();
    }
    bool negative = false;
    if (in.peek() == '+' || in.peek() == '-') {
        negative = in.get() == '-';
    }
    if (in.peek() < '0' || in.peek() > '9') {
        return false;
    }
    // The magnitude may reach one past kMostHeaderNumber, for INT_MIN.
    const long long most = negative ? -kLeastHeaderNumber : kMostHeaderNumber;
    long long v = 0;
    while (in.peek() >= '0' && in.peek() <= '9') {
        v = v * 10 + (in.get() - '0');
        if (v > most) {
            return false;
        }
    }
    value = negative ? -v : v;
    return true;
}

}  // namespace tavlo
