// Counting the differences and compared sites of taxon pairs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tavlo/tavlo.h"

namespace tavlo {

struct PairCount {
    std::uint64_t diffs = 0;
    std::uint64_t compared = 0;
    bool operator==(const PairCount&) const = default;
};

// Offset of pair (e, j), j < e, in a lower triangle stored row after row
// starting with row `first`.
inline std::size_t TriangleOffset(std::size_t first, std::size_t e, std::size_t j) {
    return e * (e - 1) / 2 - (first == 0 ? 0 : first * (first - 1) / 2) + j;
}

// Compares rows of one SiteMatrix. Sites where both cells are '-' are common
// gaps and are skipped; every other site is compared, and counts as a
// difference when the two bytes differ.
class PairCounter {
public:
    PairCounter(const SiteMatrix& matrix, unsigned threads);
    ~PairCounter();
    PairCounter(const PairCounter&) = delete;
    PairCounter& operator=(const PairCounter&) = delete;

    // Fills `out` with the counts of every pair (e, j), first <= e < last,
    // j < e, at TriangleOffset(first, e, j).
    void countRows(std::size_t first, std::size_t last, std::vector<PairCount>& out);

private:
    struct Impl;
    Impl* impl_;
};

// The plain byte-by-byte comparison of two rows; the reference for tests.
PairCount CountPairPlain(const char* a, const char* b, std::size_t sites);

}  // namespace tavlo
