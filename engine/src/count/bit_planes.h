// The sites of a SiteMatrix recoded as bit planes, so that 64 sites of two
// rows are compared with a few word operations.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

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
// The common gaps are also kept apart, as one more plane of only the words
// where two rows or more have a gap: gaps mostly come in runs that many rows
// share, so few words hold them.
class BitPlanes {
public:
    // 256 codes; a row's planes then take as much space as its cells.
    static constexpr unsigned kMaxPlanes = 8;

    // Below this many cells, starting threads costs more than it saves.
    static constexpr std::size_t kParallelCells = std::size_t{1} << 22;

    // Recodes all rows, on up to `threads` threads from `parallelCells`
    // cells on; with AVX2 when the processor has it, unless `portable`.
    // Both give the same planes.
    // With `bytes`, every cell is read as the byte bytes[cell].
    BitPlanes(const SiteMatrix& matrix, unsigned threads, bool portable = false,
              std::size_t parallelCells = kParallelCells,
              const std::array<std::uint8_t, 256>* bytes = nullptr);

    // Planes per row, 1 to kMaxPlanes.
    [[nodiscard]] unsigned planes() const { return planes_; }
    [[nodiscard]] std::size_t words() const { return words_; }

    // Plane p of row r is words() consecutive words at row(r) + p * words().
    [[nodiscard]] const std::uint64_t* row(std::size_t r) const {
        return bits_.get() + r * words_ * planes_;
    }

    // The gap plane: gapWords() words a row, word k of gapRow(r) holding the
    // gaps of row r in the k-th word (of words()) where two rows or more have
    // one, so that common gaps = popcount(gapRow(a) & gapRow(b)). No words
    // when no two rows have a gap in the same word.
    [[nodiscard]] std::size_t gapWords() const { return gapWords_; }
    [[nodiscard]] const std::uint64_t* gapRow(std::size_t r) const {
        return gaps_.get() + r * gapWords_;
    }

private:
    void keepGaps(std::size_t rows, unsigned threads);
    [[nodiscard]] std::uint64_t gapsOf(std::size_t r, std::size_t w) const;

    // Left uninitialised: recoding writes every word, on all threads at once.
    std::unique_ptr<std::uint64_t[], LargeBlockDeleter<std::uint64_t>> bits_;
    std::unique_ptr<std::uint64_t[], LargeBlockDeleter<std::uint64_t>> gaps_;
    std::size_t gapWords_ = 0;
    std::size_t words_ = 0;
    unsigned planes_ = 1;
};

}  // namespace tavlo
