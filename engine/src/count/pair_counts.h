// Counting the differences and compared sites of taxon pairs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/instruction_tier.h"
#include "base/large_block.h"
#include "base/site_matrix.h"
#include "count/bit_planes.h"
#include "tavlo/tavlo.h"

namespace tavlo {

struct PairCount {
    std::uint64_t diffs = 0;
    std::uint64_t compared = 0;
    // Of the differences, those between A and G or between C and T or U;
    // counted only under the K2p model.
    std::uint64_t transitions = 0;
    bool operator==(const PairCount&) const = default;
};

// The counts of a block of pairs. Its cells are left uninitialised, since
// countRows() writes every one of them; a block keeps its memory when a
// smaller one follows.
class PairCounts {
public:
    void resize(std::size_t size) {
        reserve(size);
        size_ = size;
    }
    // Room for `size` cells, so that no later block needs fresh memory.
    void reserve(std::size_t size) {
        if (size > capacity_) {
            cells_ = MakeLargeArray<PairCount>(size);
            capacity_ = size;
        }
    }
    [[nodiscard]] std::size_t size() const { return size_; }
    PairCount& operator[](std::size_t i) { return cells_[i]; }
    const PairCount& operator[](std::size_t i) const { return cells_[i]; }
    [[nodiscard]] const PairCount* data() const { return cells_.get(); }

private:
    std::unique_ptr<PairCount[], LargeBlockDeleter<PairCount>> cells_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Offset of pair (e, j), j < e, in a lower triangle stored row after row
// starting with row `first`.
inline std::size_t TriangleOffset(std::size_t first, std::size_t e, std::size_t j) {
    return e * (e - 1) / 2 - (first == 0 ? 0 : first * (first - 1) / 2) + j;
}

// Offset of pair (e, j) in a rectangle of later rows [e0, e0 + width) and
// earlier rows from j0 on, stored earlier row after earlier row.
inline std::size_t RectangleOffset(std::size_t e0, std::size_t j0, std::size_t width, std::size_t e,
                                   std::size_t j) {
    return (j - j0) * width + (e - e0);
}

// A tile of the count compares up to this many later rows with as many
// earlier ones; tiles are what the threads share out. The larger a tile, the
// fewer times each row's planes come from memory: at 5,000 taxa 64 rows
// counted in two thirds of the time of 16 on one thread. Where the taxa are
// too few to give every thread tiles, the tiles are smaller.
inline constexpr std::size_t kTileRows = 64;

// How a counter shares its work out over its threads. Below the work
// thresholds, starting threads costs more than it saves, so the work runs
// on one thread; tests lower them to 0 and cut smaller tiles, so that every
// count they make on several threads really runs on several.
struct Spreading {
    std::uint64_t countWords = std::uint64_t{1} << 20;  // word comparisons of one countRows()
    std::size_t recodeCells = BitPlanes::kParallelCells;
    std::size_t tileRows = kTileRows;  // 1 to kTileRows
};

// Compares rows of one SiteMatrix. Sites where both cells are '-' are common
// gaps and are skipped; every other site is compared, and counts as a
// difference when the two bytes differ.
class PairCounter {
public:
    // Recodes and counts with the widest loops up to `widest` that the
    // processor runs; all give the same counts.
    PairCounter(const SiteMatrix& matrix, unsigned threads, InstructionTier widest = kWidestTier,
                const Spreading& spreading = {});
    // Counts the cells as `bytes` reads them (see BitPlanes); without
    // `commonGaps`, `compared` is the site count for every pair.
    PairCounter(const SiteMatrix& matrix, unsigned threads, InstructionTier widest,
                const Spreading& spreading, const std::array<std::uint8_t, 256>& bytes,
                bool commonGaps);
    ~PairCounter();
    PairCounter(const PairCounter&) = delete;
    PairCounter& operator=(const PairCounter&) = delete;

    // Fills `out` with the counts of every pair (e, j), first <= e < last,
    // j < e, at TriangleOffset(first, e, j).
    // Tiles of the rows are spread over the threads given to the constructor
    // (0: one per core) when the block is large enough to pay for them.
    // Several threads may call it at once, each with its own `out`.
    void countRows(std::size_t first, std::size_t last, PairCounts& out) const;

    // Fills `out` with the counts of every pair of a later row e, e0 <= e <
    // e1, and an earlier row j, j0 <= j < j1 <= e0, at RectangleOffset(): the
    // pairs between two sets of taxa, with no pair within either. Spread
    // over the threads as countRows().
    void countRectangle(std::size_t e0, std::size_t e1, std::size_t j0, std::size_t j1,
                        PairCounts& out) const;

    // The bits a site's code takes: as few as the distinct bytes allow.
    [[nodiscard]] unsigned planes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The pairs whose counts one countRows() call holds at most, unless the
// block's kLeastBlockRows rows have more: 4 MiB of counts, which two blocks
// (one counted while the other is written) reuse from start to end of a run.
inline constexpr std::size_t kPairsPerBlock = (std::size_t{4} << 20) / sizeof(PairCount);
// The fewest rows of a block: a tile's rows at the least, so that few tiles
// are cut short, yet not the largest tile's, whose rows of 20,000 taxa would
// take 2.5 times the counts of a block.
inline constexpr std::size_t kLeastBlockRows = 16;

// The end of the block of rows that starts at `first`, of `rows` rows in all:
// as many rows as keep the block within kPairsPerBlock pairs, and at least
// kLeastBlockRows (or the rest).
std::size_t RowBlockEnd(std::size_t first, std::size_t rows);

// The most pairs that a block of RowBlockEnd() holds, for rows [1, rows).
std::size_t LargestRowBlock(std::size_t rows);

}  // namespace tavlo
