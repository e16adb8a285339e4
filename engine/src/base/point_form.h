// The point form of an alignment: a character of taxa 2 to N that equals the
// first taxon's at the same place is written as '.'. Every writer and reader
// of the point form turns it by these two rules.
#pragma once

#include <cstddef>

#include "base/text_chars.h"

namespace tavlo {

// The point form of `x[from, to)` under the reference `r`, into `y`: a
// character equal to the reference's becomes a dot, unless it is a space.
// No branch, so that the loop runs on wide registers.
inline void MarkAgreements(const char* __restrict x, const char* __restrict r, char* __restrict y,
                           std::size_t from, std::size_t to) {
    for (std::size_t p = from; p < to; ++p) {
        y[p] = x[p] == r[p] && x[p] != ' ' ? '.' : x[p];
    }
}

// The normal form of `x[from, to)`: a dot under a reference site takes the
// reference's site; a dot under anything else stays a dot.
inline void RestoreAgreements(const char* __restrict x, const char* __restrict r,
                              char* __restrict y, std::size_t from, std::size_t to) {
    for (std::size_t p = from; p < to; ++p) {
        // Both tests always run, so that the loop has no branch to vectorise
        // around.
        const bool restore = (x[p] == '.') & IsSiteCharacter(r[p]);
        y[p] = restore ? r[p] : x[p];
    }
}

}  // namespace tavlo
