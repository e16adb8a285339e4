/*
 * Counts, for blocks of row pairs, the sites that differ and the sites compared. The constructor
 * recodes the matrix into bit planes and picks kernels by instruction tier. countRows() and
 * countRectangle() then cut their block into tiles, and each tile is counted into its own scratch
 * arrays and copied to the output through a callback that knows the layout. RowBlockEnd() and
 * LargestRowBlock() let a caller walk the triangle in blocks of bounded size.
 */
#include "count/pair_counts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "base/parallel_for.h"
#include "count/bit_planes.h"
#include "count/bit_planes_kernels.h"
#include "count/pair_counts_kernels.h"

namespace tavlo {

namespace {

// The test j0 + 1 < e1 drops tiles with no pair j < e. Rows 17 to 19 in tiles of 16 give earlier
// rows [0, 16) and [16, 19).
std::vector<Tile> TilesOf(std::size_t first, std::size_t last, std::size_t rows) {
    std::vector<Tile> tiles;
    for (std::size_t e0 = first; e0 < last; e0 += rows) {
        const std::size_t e1 = std::min(last, e0 + rows);
        for (std::size_t j0 = 0; j0 + 1 < e1; j0 += rows) {
            tiles.push_back({e0, e1, j0, std::min(e1 - 1, j0 + rows)});
        }
    }
    return tiles;
}

// The largest tile, down to 16 rows, that still cuts the triangle of
// `rows` taxa into a few tiles for each thread.
std::size_t TileRowsFor(std::size_t rows, unsigned threads, std::size_t largest) {
    constexpr std::size_t kTilesPerThread = 8;
    constexpr std::size_t kLeast = 16;
    std::size_t tile = largest;
    // With 4 threads, 300 rows give 4 * 4 / 2 = 8 tiles of 64, below 32, so the size halves; 9 * 9
    // / 2 = 40 tiles of 32 are enough.
    while (tile > kLeast && (rows / tile) * (rows / tile) / 2 < kTilesPerThread * threads) {
        tile /= 2;
    }
    return tile;
}

}  // namespace

// Holds the matrix by reference, so the matrix must outlive the counter.
struct PairCounter::Impl {
    const SiteMatrix& matrix;
    unsigned threads;
    Spreading spreading;
    BitPlanes planes;
    Kernels kernels;

    bool commonGaps = true;

    Impl(const SiteMatrix& m, unsigned t, InstructionTier widest, const Spreading& s,
         const CodeTable* bytes = nullptr)
        : matrix(m),
          threads(t),
          spreading(s),
          planes(m, t, widest, s.recodeCells, bytes),
          kernels(PickCountKernels(widest)) {}

    // Counts tile `t` and hands `put` each pair (e, j) of it with its counts.
    template <typename Put>
    void countTile(const Tile& t, const Put& put) const {
        // Zeroed for each tile because the kernels add to it; being local, it needs no lock
        // between threads.
        TileCounts acc{};
        const unsigned p = planes.planes() - 1;
        const Kernel& kernel =
            commonGaps && planes.hasGaps() ? kernels.both[p] : kernels.differences[p];
        kernel.tile({planes.row(0), planes.words(), planes.planes()}, kernel.row, t, acc);
        const std::size_t sites = matrix.siteCount();
        for (std::size_t e = t.e0; e < t.e1; ++e) {
            // Stops at the diagonal: in a tile of later rows 17 to 19 and earlier rows 16 to 18,
            // row 17 yields just j = 16.
            for (std::size_t j = t.j0; j < std::min(t.j1, e); ++j) {
                // The stride is kTileRows even for smaller tiles, as CountTile() lays them out.
                const std::size_t at = (e - t.e0) * kTileRows + (j - t.j0);
                // When the differences kernel ran, gaps is still zero and compared equals the site
                // count.
                put(e, j, PairCount{acc.diffs[at], sites - acc.gaps[at]});
            }
        }
    }

    // Spreads the tiles over the threads when `pairs` pairs pay for them.
    template <typename Put>
    void countTiles(const std::vector<Tile>& tiles, std::size_t pairs, const Put& put) const {
        const std::uint64_t work = std::uint64_t{pairs} * std::max<std::size_t>(1, planes.words());
        // Threads may call `put` at once; this works because no pair lies in two tiles, so their
        // writes never meet.
        ParallelFor(work < spreading.countWords ? 1 : threads, tiles.size(),
                    [&](std::size_t i) { countTile(tiles[i], put); });
    }
};

PairCounter::PairCounter(const SiteMatrix& matrix, unsigned threads, InstructionTier widest,
                         const Spreading& spreading)
    : impl_(std::make_unique<Impl>(matrix, ResolveThreads(threads), widest, spreading)) {
    // Clamped because the scratch arrays have room for kTileRows rows a side, and a size of 0
    // would keep TilesOf() from advancing.
    impl_->spreading.tileRows = TileRowsFor(
        matrix.rows(), impl_->threads, std::clamp<std::size_t>(spreading.tileRows, 1, kTileRows));
}

PairCounter::PairCounter(const SiteMatrix& matrix, unsigned threads, InstructionTier widest,
                         const Spreading& spreading, const CodeTable& bytes, bool commonGaps)
    : impl_(std::make_unique<Impl>(matrix, ResolveThreads(threads), widest, spreading, &bytes)) {
    impl_->spreading.tileRows = TileRowsFor(
        matrix.rows(), impl_->threads, std::clamp<std::size_t>(spreading.tileRows, 1, kTileRows));
    impl_->commonGaps = commonGaps;
}

// Defined here, where Impl is complete, as unique_ptr needs to delete it.
PairCounter::~PairCounter() = default;

unsigned PairCounter::planes() const { return impl_->planes.planes(); }

void PairCounter::countRows(std::size_t first, std::size_t last, PairCounts& out) const {
    // The offset just past the last row is the number of pairs: rows 17 to 19 give 190 - 136 = 54.
    out.resize(TriangleOffset(first, last, 0));
    const std::vector<Tile> tiles = TilesOf(first, last, impl_->spreading.tileRows);
    impl_->countTiles(tiles, out.size(),
                      [&out, first](std::size_t e, std::size_t j, const PairCount& c) {
                          out[TriangleOffset(first, e, j)] = c;
                      });
}

void PairCounter::countRectangle(std::size_t e0, std::size_t e1, std::size_t j0, std::size_t j1,
                                 PairCounts& out) const {
    const std::size_t width = e1 - e0;
    out.resize(width * (j1 - j0));
    // Every earlier row lies before every later one, so each tile counts
    // all its pairs.
    const std::size_t rows = impl_->spreading.tileRows;
    std::vector<Tile> tiles;
    for (std::size_t a = e0; a < e1; a += rows) {
        for (std::size_t b = j0; b < j1; b += rows) {
            tiles.push_back({a, std::min(e1, a + rows), b, std::min(j1, b + rows)});
        }
    }
    impl_->countTiles(tiles, out.size(),
                      [&out, e0, j0, width](std::size_t e, std::size_t j, const PairCount& c) {
                          // With e0 = 10, width 3 and j0 = 2, pair (11, 4) goes to 2 * 3 + 1 = 7.
                          out[RectangleOffset(e0, j0, width, e, j)] = c;
                      });
}

Kernels PlainKernels() { return KernelsOf<PlainRows>(PlaneCounts{}); }

// The least rows are taken before the pair limit is tested, so late blocks of a large matrix can
// exceed it.
std::size_t RowBlockEnd(std::size_t first, std::size_t rows) {
    std::size_t last = std::min(rows, first + kLeastBlockRows);
    while (last < rows && TriangleOffset(first, last + 1, 0) <= kPairsPerBlock) {
        ++last;
    }
    return last;
}

std::size_t LargestRowBlock(std::size_t rows) {
    std::size_t largest = 0;
    // Starts at row 1, since row 0 has no earlier row; fewer than two rows give 0.
    for (std::size_t first = 1; first < rows;) {
        const std::size_t last = RowBlockEnd(first, rows);
        largest = std::max(largest, TriangleOffset(first, last, 0));
        first = last;
    }
    return largest;
}

}  // namespace tavlo
