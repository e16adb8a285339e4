// The sites of a SiteMatrix recoded as bit planes, so that 64 sites of two
// rows are compared with a few word operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tavlo/tavlo.h"

namespace tavlo {

// Every distinct byte other than '-' among the compared cells gets a code
// 0, 1, 2, ... in byte order. A row keeps one plane per code bit (bit i of
// word w of plane p is bit p of the code of site 64w + i) and a last plane,
// the gap plane, with a bit for every '-'. Two sites differ exactly when some
// plane differs, so with the gap plane in the comparison
//     diffs       = popcount(OR over planes of a ^ b)
//     common gaps = popcount(gap plane a & gap plane b).
// Bits past the site count are zero in every plane, so they count nowhere.
class BitPlanes {
public:
    // A row's planes may take at most the space of its cells: 8 bits a site.
    static constexpr unsigned kMaxPlanes = 8;

    // Recodes all rows, on up to `threads` threads. When the cells hold more
    // distinct bytes than kMaxPlanes planes can tell apart, nothing is
    // recoded and planes() is 0.
    BitPlanes(const SiteMatrix& matrix, unsigned threads);

    // Planes per word, the gap plane last; 0 when the rows were not recoded.
    [[nodiscard]] unsigned planes() const { return planes_; }
    [[nodiscard]] std::size_t words() const { return words_; }

    // Plane p of row r is words() consecutive words at row(r) + p * words().
    [[nodiscard]] const std::uint64_t* row(std::size_t r) const {
        return bits_.data() + r * words_ * planes_;
    }

private:
    std::vector<std::uint64_t> bits_;
    std::size_t words_ = 0;
    unsigned planes_ = 0;
};

}  // namespace tavlo
