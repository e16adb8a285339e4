// The sites of a SiteMatrix recoded as bit planes, so that 64 sites of two
// rows are compared with a few word operations.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/instruction_tier.h"
#include "base/large_block.h"
#include "base/site_matrix.h"
#include "tavlo/tavlo.h"

namespace tavlo {

// Every distinct byte among the compared cells gets a code of planes() bits:
// the bytes other than '-' get 0, 1, 2, ... in byte order, and '-' gets the
// code with every bit set, which no other byte reaches. A row keeps one
// plane per code bit: bit i of word w of plane p is bit p of the code of
// site 64w + i. Two sites differ exactly when some plane differs, and a site
// is a gap exactly when it is set in every plane, so for two rows a and b
//     diffs       = popcount(OR over planes of a ^ b)
//     common gaps = popcount(AND over planes of a & b)   (when '-' occurs).
// Bits past the site count hold code 0 in every row, so they count nowhere.
class BitPlanes {
public:
    // 256 codes; a row's planes then take as much space as its cells.
    static constexpr unsigned kMaxPlanes = 8;

    // Below this many cells, starting threads costs more than it saves.
    static constexpr std::size_t kParallelCells = std::size_t{1} << 22;

    // Recodes all rows, on up to `threads` threads from `parallelCells`
    // cells on, with the widest loops up to `widest` that the processor
    // runs; all give the same planes.
    // With `bytes`, every cell is read as the byte bytes[cell].
    BitPlanes(const SiteMatrix& matrix, unsigned threads, InstructionTier widest = kWidestTier,
              std::size_t parallelCells = kParallelCells,
              const std::array<std::uint8_t, 256>* bytes = nullptr);

    // Planes per row, 1 to kMaxPlanes.
    [[nodiscard]] unsigned planes() const { return planes_; }
    [[nodiscard]] std::size_t words() const { return words_; }

    // Plane p of row r is words() consecutive words at row(r) + p * words().
    [[nodiscard]] const std::uint64_t* row(std::size_t r) const {
        return bits_.get() + r * words_ * planes_;
    }

    // True when '-' occurs, and so has the code with every bit set.
    [[nodiscard]] bool hasGaps() const { return hasGaps_; }

private:
    // The words stay uninitialised: recoding writes every one, on all threads.
    std::unique_ptr<std::uint64_t[], LargeBlockDeleter<std::uint64_t>> bits_;
    std::size_t words_ = 0;
    unsigned planes_ = 1;
    bool hasGaps_ = false;
};

}  // namespace tavlo
