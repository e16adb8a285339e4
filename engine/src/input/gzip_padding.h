// The zero bytes that may follow the last member of a gzip input, shared by
// both inflaters.
#pragma once

#include <algorithm>

namespace tavlo {

inline constexpr const char* kAfterPadding =
    "gzip data damaged: data after the zero bytes at its end";

// Tapes and some transfer tools pad a file with zero bytes, which end the
// input. Consumes the `avail` bytes at `next`; false when any of them is not
// zero, as nothing else may follow the padding.
template <typename Byte, typename Count>
bool ConsumeZeroPadding(Byte*& next, Count& avail) {
    Byte* const end = next + avail;
    if (std::find_if(next, end, [](Byte b) { return b != 0; }) != end) {
        return false;
    }
    next = end;
    avail = 0;
    return true;
}

}  // namespace tavlo
