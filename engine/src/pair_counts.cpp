#include "pair_counts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "bit_planes.h"
#include "parallel_for.h"

namespace tavlo {

namespace {

// A tile compares a block of later rows with a block of earlier rows, a few
// words at a time, so that the earlier block's words stay in the core's
// second-level cache while every later row passes over them.
constexpr std::size_t kTileRows = 32;
constexpr std::size_t kTileChunkBytes = std::size_t{128} * 1024;

// Below this many word comparisons, starting threads costs more than it saves.
constexpr std::uint64_t kParallelWords = std::uint64_t{1} << 20;

struct Tile {
    std::size_t e0, e1;  // later rows [e0, e1)
    std::size_t j0, j1;  // earlier rows [j0, j1); only pairs with j < e count
};

struct TileCounts {
    std::array<std::uint64_t, kTileRows * kTileRows> diffs;
    std::array<std::uint64_t, kTileRows * kTileRows> gaps;
};

template <unsigned P>
[[gnu::always_inline]] inline void CompareOne(const std::uint64_t* a, const std::uint64_t* b,
                                              std::size_t words, std::uint64_t& diffs,
                                              std::uint64_t& gaps) {
    std::uint64_t d = 0;
    std::uint64_t g = 0;
    for (std::size_t w = 0; w < words; ++w, a += P, b += P) {
        std::uint64_t x = a[0] ^ b[0];
        for (unsigned p = 1; p < P; ++p) {
            x |= a[p] ^ b[p];
        }
        d += std::popcount(x);
        g += std::popcount(a[P - 1] & b[P - 1]);
    }
    diffs += d;
    gaps += g;
}

// One row against four: the first row's words are loaded once for all four.
template <unsigned P>
[[gnu::always_inline]] inline void CompareFour(const std::uint64_t* a,
                                               const std::uint64_t* const* b, std::size_t offset,
                                               std::size_t words, std::uint64_t* diffs,
                                               std::uint64_t* gaps) {
    const std::uint64_t* b0 = b[0] + offset;
    const std::uint64_t* b1 = b[1] + offset;
    const std::uint64_t* b2 = b[2] + offset;
    const std::uint64_t* b3 = b[3] + offset;
    std::uint64_t d0 = 0, d1 = 0, d2 = 0, d3 = 0;
    std::uint64_t g0 = 0, g1 = 0, g2 = 0, g3 = 0;
    for (std::size_t w = 0; w < words; ++w, a += P, b0 += P, b1 += P, b2 += P, b3 += P) {
        std::uint64_t x0 = a[0] ^ b0[0];
        std::uint64_t x1 = a[0] ^ b1[0];
        std::uint64_t x2 = a[0] ^ b2[0];
        std::uint64_t x3 = a[0] ^ b3[0];
        for (unsigned p = 1; p < P; ++p) {
            x0 |= a[p] ^ b0[p];
            x1 |= a[p] ^ b1[p];
            x2 |= a[p] ^ b2[p];
            x3 |= a[p] ^ b3[p];
        }
        const std::uint64_t gap = a[P - 1];
        d0 += std::popcount(x0);
        d1 += std::popcount(x1);
        d2 += std::popcount(x2);
        d3 += std::popcount(x3);
        g0 += std::popcount(gap & b0[P - 1]);
        g1 += std::popcount(gap & b1[P - 1]);
        g2 += std::popcount(gap & b2[P - 1]);
        g3 += std::popcount(gap & b3[P - 1]);
    }
    diffs[0] += d0;
    diffs[1] += d1;
    diffs[2] += d2;
    diffs[3] += d3;
    gaps[0] += g0;
    gaps[1] += g1;
    gaps[2] += g2;
    gaps[3] += g3;
}

template <unsigned P>
[[gnu::always_inline]] inline void CountTileBody(const BitPlanes& planes, const Tile& t,
                                                 TileCounts& acc) {
    const std::size_t words = planes.words();
    const std::size_t chunk = std::max<std::size_t>(1, kTileChunkBytes / (kTileRows * P * 8));
    std::array<const std::uint64_t*, kTileRows> earlier{};
    for (std::size_t j = t.j0; j < t.j1; ++j) {
        earlier[j - t.j0] = planes.row(j);
    }
    for (std::size_t w0 = 0; w0 < words; w0 += chunk) {
        const std::size_t n = std::min(chunk, words - w0);
        const std::size_t offset = w0 * P;
        for (std::size_t e = t.e0; e < t.e1; ++e) {
            const std::uint64_t* a = planes.row(e) + offset;
            const std::size_t count = std::min(t.j1, e) - std::min(t.j0, e);
            std::uint64_t* diffs = acc.diffs.data() + (e - t.e0) * kTileRows;
            std::uint64_t* gaps = acc.gaps.data() + (e - t.e0) * kTileRows;
            std::size_t k = 0;
            for (; k + 4 <= count; k += 4) {
                CompareFour<P>(a, earlier.data() + k, offset, n, diffs + k, gaps + k);
            }
            for (; k < count; ++k) {
                CompareOne<P>(a, earlier[k] + offset, n, diffs[k], gaps[k]);
            }
        }
    }
}

using TileFunction = void (*)(const BitPlanes&, const Tile&, TileCounts&);

template <unsigned P>
void CountTilePortable(const BitPlanes& planes, const Tile& t, TileCounts& acc) {
    CountTileBody<P>(planes, t, acc);
}

template <std::size_t... I>
TileFunction PortableFor(unsigned planes, std::index_sequence<I...> /*unused*/) {
    constexpr std::array<TileFunction, sizeof...(I)> table{&CountTilePortable<I + 1>...};
    return table[planes - 1];
}

#if defined(__x86_64__) || defined(__i386__)
// The same code built for processors with a popcount instruction; without
// one, the compiler spells each popcount out in a dozen instructions.
template <unsigned P>
[[gnu::target("popcnt")]] void CountTilePopcnt(const BitPlanes& planes, const Tile& t,
                                               TileCounts& acc) {
    CountTileBody<P>(planes, t, acc);
}

template <std::size_t... I>
TileFunction PopcntFor(unsigned planes, std::index_sequence<I...> /*unused*/) {
    constexpr std::array<TileFunction, sizeof...(I)> table{&CountTilePopcnt<I + 1>...};
    return table[planes - 1];
}
#endif

TileFunction PickTileFunction(unsigned planes, KernelPath path) {
    using All = std::make_index_sequence<BitPlanes::kMaxPlanes>;
#if defined(__x86_64__) || defined(__i386__)
    if (path == KernelPath::Best && __builtin_cpu_supports("popcnt")) {
        return PopcntFor(planes, All{});
    }
#endif
    return PortableFor(planes, All{});
}

std::vector<Tile> TilesOf(std::size_t first, std::size_t last) {
    std::vector<Tile> tiles;
    for (std::size_t e0 = first; e0 < last; e0 += kTileRows) {
        const std::size_t e1 = std::min(last, e0 + kTileRows);
        for (std::size_t j0 = 0; j0 + 1 < e1; j0 += kTileRows) {
            tiles.push_back({e0, e1, j0, std::min(e1 - 1, j0 + kTileRows)});
        }
    }
    return tiles;
}

}  // namespace

struct PairCounter::Impl {
    const SiteMatrix& matrix;
    unsigned threads;
    BitPlanes planes;
    TileFunction tileFunction = nullptr;

    Impl(const SiteMatrix& m, unsigned t, KernelPath path) : matrix(m), threads(t), planes(m, t) {
        if (planes.planes() > 0) {
            tileFunction = PickTileFunction(planes.planes(), path);
        }
    }

    void countTile(const Tile& t, std::size_t first, std::vector<PairCount>& out) const;
};

void PairCounter::Impl::countTile(const Tile& t, std::size_t first,
                                  std::vector<PairCount>& out) const {
    const std::size_t sites = matrix.siteCount();
    if (tileFunction == nullptr) {
        for (std::size_t e = t.e0; e < t.e1; ++e) {
            for (std::size_t j = t.j0; j < std::min(t.j1, e); ++j) {
                out[TriangleOffset(first, e, j)] =
                    CountPairPlain(matrix.row(e), matrix.row(j), sites);
            }
        }
        return;
    }
    TileCounts acc{};
    tileFunction(planes, t, acc);
    for (std::size_t e = t.e0; e < t.e1; ++e) {
        for (std::size_t j = t.j0; j < std::min(t.j1, e); ++j) {
            const std::size_t at = (e - t.e0) * kTileRows + (j - t.j0);
            out[TriangleOffset(first, e, j)] = {acc.diffs[at], sites - acc.gaps[at]};
        }
    }
}

PairCounter::PairCounter(const SiteMatrix& matrix, unsigned threads, KernelPath path)
    : impl_(new Impl(matrix, ResolveThreads(threads), path)) {}

PairCounter::~PairCounter() { delete impl_; }

unsigned PairCounter::planes() const { return impl_->planes.planes(); }

PairCount CountPairPlain(const char* a, const char* b, std::size_t sites) {
    PairCount c;
    for (std::size_t i = 0; i < sites; ++i) {
        const bool commonGap = a[i] == '-' && b[i] == '-';
        c.compared += commonGap ? 0 : 1;
        c.diffs += a[i] != b[i] ? 1 : 0;
    }
    return c;
}

void PairCounter::countRows(std::size_t first, std::size_t last, std::vector<PairCount>& out) {
    out.assign(TriangleOffset(first, last, 0), PairCount{});
    const std::vector<Tile> tiles = TilesOf(first, last);
    const std::uint64_t work =
        std::uint64_t{out.size()} * std::max<std::size_t>(1, impl_->matrix.siteCount() / 64);
    const unsigned threads = work < kParallelWords ? 1 : impl_->threads;
    ParallelFor(threads, tiles.size(),
                [&](std::size_t i) { impl_->countTile(tiles[i], first, out); });
}

std::size_t RowBlockEnd(std::size_t first, std::size_t rows) {
    std::size_t last = std::min(rows, first + 1);
    while (last < rows && TriangleOffset(first, last + 1, 0) <= kPairsPerBlock) {
        ++last;
    }
    return last;
}

}  // namespace tavlo
