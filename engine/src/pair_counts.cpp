#include "pair_counts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TAVLO_X86 1
#endif

#include "bit_planes.h"
#include "parallel_for.h"

namespace tavlo {

namespace {

// A tile compares a block of later rows with a block of earlier rows, a
// chunk of words at a time, so that the earlier block's words stay in the
// core's second-level cache while every later row passes over them; small
// tiles with long chunks keep the cost of starting a chunk low.
constexpr std::size_t kTileRows = 16;
constexpr std::size_t kTileChunkBytes = std::size_t{256} * 1024;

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

// Rows of bit planes as a kernel reads them: plane p of row r is `words`
// words at row(r) + p * words.
struct PlaneRows {
    const std::uint64_t* base;
    std::size_t words;
    unsigned planes;
    [[nodiscard]] const std::uint64_t* row(std::size_t r) const {
        return base + r * words * planes;
    }
};

// What a kernel counts for a pair of rows: the sites where some plane
// differs (P planes), or the sites set in both (one plane: the common gaps).
enum class Count { Differences, Common };

// One later row against `count` earlier rows over words [w0, w1) of every
// plane; adds to counts[k] for earlier row k.
struct RowJob {
    const std::uint64_t* a;
    const std::uint64_t* const* b;
    std::size_t count;
    std::size_t stride;  // words from one plane of a row to the next
    std::size_t w0, w1;
    std::uint64_t* counts;
};

// Runs `later` (1 or 2) jobs that share their earlier rows and words.
using RowFunction = void (*)(const RowJob* jobs, unsigned later);

// The bits of word w that count for a pair.
template <unsigned P, Count C>
[[gnu::always_inline]] inline std::uint64_t Counted(const std::uint64_t* a, const std::uint64_t* b,
                                                    std::size_t s, std::size_t w) {
    if constexpr (C == Count::Common) {
        static_assert(P == 1);
        return a[w] & b[w];
    } else {
        std::uint64_t x = 0;
#pragma GCC unroll 8
        for (unsigned p = 0; p < P; ++p) {
            x |= a[p * s + w] ^ b[p * s + w];
        }
        return x;
    }
}

// B earlier rows at once, so that the later row's words are loaded once for
// all; from word w0 to the end of the job.
template <unsigned P, Count C, unsigned B>
[[gnu::always_inline]] inline void ScalarBlock(const RowJob& job, std::size_t k, std::size_t w0) {
    std::array<std::uint64_t, B> n{};
    for (std::size_t w = w0; w < job.w1; ++w) {
#pragma GCC unroll 8
        for (unsigned q = 0; q < B; ++q) {
            n[q] += std::popcount(Counted<P, C>(job.a, job.b[k + q], job.stride, w));
        }
    }
#pragma GCC unroll 8
    for (unsigned q = 0; q < B; ++q) {
        job.counts[k + q] += n[q];
    }
}

template <unsigned P, Count C>
[[gnu::always_inline]] inline void ScalarRows(const RowJob* jobs, unsigned later) {
    for (unsigned l = 0; l < later; ++l) {
        const RowJob& job = jobs[l];
        std::size_t k = 0;
        for (; k + 4 <= job.count; k += 4) {
            ScalarBlock<P, C, 4>(job, k, job.w0);
        }
        for (; k < job.count; ++k) {
            ScalarBlock<P, C, 1>(job, k, job.w0);
        }
    }
}

template <unsigned P, Count C>
void PortableRows(const RowJob* jobs, unsigned later) {
    ScalarRows<P, C>(jobs, later);
}

#ifdef TAVLO_X86
// The same code for processors with a popcount instruction; without one,
// each popcount is spelt out in a dozen instructions.
template <unsigned P, Count C>
[[gnu::target("popcnt")]] void PopcntRows(const RowJob* jobs, unsigned later) {
    ScalarRows<P, C>(jobs, later);
}

// AVX2: four words of a plane at a time. Bits are counted per byte with two
// 16-entry table lookups; the byte sums are widened before they can overflow
// (at most 8 a step, so 31 steps).
constexpr std::size_t kStepsPerWidening = 31;

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Load(const std::uint64_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i ByteCounts(__m256i v) {
    const __m256i table = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1,
                                           2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
    const __m256i low = _mm256_set1_epi8(0x0f);
    const __m256i lo = _mm256_shuffle_epi8(table, _mm256_and_si256(v, low));
    const __m256i hi = _mm256_shuffle_epi8(table, _mm256_and_si256(_mm256_srli_epi16(v, 4), low));
    return _mm256_add_epi8(lo, hi);
}

[[gnu::target("avx2"), gnu::always_inline]] inline std::uint64_t SumBytes(__m256i v) {
    const __m256i s = _mm256_sad_epu8(v, _mm256_setzero_si256());
    return static_cast<std::uint64_t>(_mm256_extract_epi64(s, 0)) +
           static_cast<std::uint64_t>(_mm256_extract_epi64(s, 1)) +
           static_cast<std::uint64_t>(_mm256_extract_epi64(s, 2)) +
           static_cast<std::uint64_t>(_mm256_extract_epi64(s, 3));
}

// L later rows against B earlier rows at once: each word of an earlier row
// is loaded once for all L later rows, which halves the traffic from the
// second-level cache where the earlier block lives. Returns the first word
// left for the scalar code.
template <unsigned P, Count C, unsigned L, unsigned B>
[[gnu::target("avx2"), gnu::always_inline]] inline std::size_t Avx2Block(const RowJob* jobs,
                                                                         std::size_t k) {
    const RowJob& job = jobs[0];
    const std::size_t s = job.stride;
    const std::size_t end = job.w0 + (job.w1 - job.w0) / 4 * 4;
    for (std::size_t start = job.w0; start < end; start += 4 * kStepsPerWidening) {
        const std::size_t stop = std::min(end, start + 4 * kStepsPerWidening);
        __m256i n[L][B];
#pragma GCC unroll 8
        for (unsigned l = 0; l < L; ++l) {
#pragma GCC unroll 8
            for (unsigned q = 0; q < B; ++q) {
                n[l][q] = _mm256_setzero_si256();
            }
        }
        for (std::size_t w = start; w < stop; w += 4) {
#pragma GCC unroll 8
            for (unsigned q = 0; q < B; ++q) {
                const std::uint64_t* b = job.b[k + q] + w;
                __m256i x[L];
                if constexpr (C == Count::Common) {
                    static_assert(P == 1);
                    const __m256i bp = Load(b);
#pragma GCC unroll 8
                    for (unsigned l = 0; l < L; ++l) {
                        x[l] = _mm256_and_si256(Load(jobs[l].a + w), bp);
                    }
                } else {
#pragma GCC unroll 8
                    for (unsigned l = 0; l < L; ++l) {
                        x[l] = _mm256_setzero_si256();
                    }
#pragma GCC unroll 8
                    for (unsigned p = 0; p < P; ++p) {
                        const __m256i bp = Load(b + p * s);
#pragma GCC unroll 8
                        for (unsigned l = 0; l < L; ++l) {
                            x[l] = _mm256_or_si256(
                                x[l], _mm256_xor_si256(Load(jobs[l].a + p * s + w), bp));
                        }
                    }
                }
#pragma GCC unroll 8
                for (unsigned l = 0; l < L; ++l) {
                    n[l][q] = _mm256_add_epi8(n[l][q], ByteCounts(x[l]));
                }
            }
        }
#pragma GCC unroll 8
        for (unsigned l = 0; l < L; ++l) {
#pragma GCC unroll 8
            for (unsigned q = 0; q < B; ++q) {
                jobs[l].counts[k + q] += SumBytes(n[l][q]);
            }
        }
    }
    return end;
}

template <unsigned P, Count C>
[[gnu::target("avx2,popcnt")]] void Avx2Rows(const RowJob* jobs, unsigned later) {
    std::size_t k = 0;
    if (later == 2) {
        const std::size_t both = std::min(jobs[0].count, jobs[1].count);
        for (; k + 4 <= both; k += 4) {
            const std::size_t w = Avx2Block<P, C, 2, 4>(jobs, k);
            ScalarBlock<P, C, 4>(jobs[0], k, w);
            ScalarBlock<P, C, 4>(jobs[1], k, w);
        }
    }
    for (unsigned l = 0; l < later; ++l) {
        std::size_t kk = k;
        for (; kk + 4 <= jobs[l].count; kk += 4) {
            ScalarBlock<P, C, 4>(jobs[l], kk, Avx2Block<P, C, 1, 4>(&jobs[l], kk));
        }
        for (; kk < jobs[l].count; ++kk) {
            ScalarBlock<P, C, 1>(jobs[l], kk, Avx2Block<P, C, 1, 1>(&jobs[l], kk));
        }
    }
}
#endif

// Adds the counts of a tile's pairs to counts[(e - e0) * kTileRows + (j - j0)].
template <unsigned P>
void CountTile(const PlaneRows& planes, RowFunction row, const Tile& t, std::uint64_t* counts) {
    const std::size_t words = planes.words;
    const std::size_t chunk =
        std::max<std::size_t>(4, kTileChunkBytes / (kTileRows * P * 8) / 4 * 4);
    std::array<const std::uint64_t*, kTileRows> earlier{};
    for (std::size_t j = t.j0; j < t.j1; ++j) {
        earlier[j - t.j0] = planes.row(j);
    }
    for (std::size_t w0 = 0; w0 < words; w0 += chunk) {
        // Later rows two at a time, so that the earlier rows' words are read
        // once for both.
        for (std::size_t e = t.e0; e < t.e1; e += 2) {
            const unsigned later = e + 1 < t.e1 ? 2 : 1;
            std::array<RowJob, 2> jobs{};
            for (unsigned l = 0; l < later; ++l) {
                jobs[l] = {planes.row(e + l),
                           earlier.data(),
                           std::min(t.j1, e + l) - std::min(t.j0, e + l),
                           words,
                           w0,
                           std::min(words, w0 + chunk),
                           counts + (e + l - t.e0) * kTileRows};
            }
            row(jobs.data(), later);
        }
    }
}

using TileFunction = void (*)(const PlaneRows&, RowFunction, const Tile&, std::uint64_t*);

// A tile function and the row function it calls.
struct Kernel {
    TileFunction tile = nullptr;
    RowFunction row = nullptr;
};

// The difference kernels for plane counts 1 to kMaxPlanes and the common-gap
// kernel, for one instruction set.
struct Kernels {
    std::array<Kernel, BitPlanes::kMaxPlanes> differences;
    Kernel common;
};
using PlaneCounts = std::make_index_sequence<BitPlanes::kMaxPlanes>;

template <template <unsigned, Count> class Rows, std::size_t... I>
constexpr Kernels KernelsOf(std::index_sequence<I...> /*unused*/) {
    return {{{Kernel{&CountTile<I + 1>, &Rows<I + 1, Count::Differences>::Run}...}},
            Kernel{&CountTile<1>, &Rows<1, Count::Common>::Run}};
}

template <unsigned P, Count C>
struct Portable {
    static void Run(const RowJob* jobs, unsigned later) { PortableRows<P, C>(jobs, later); }
};

#ifdef TAVLO_X86
template <unsigned P, Count C>
struct Popcnt {
    static void Run(const RowJob* jobs, unsigned later) { PopcntRows<P, C>(jobs, later); }
};

template <unsigned P, Count C>
struct Avx2 {
    static void Run(const RowJob* jobs, unsigned later) { Avx2Rows<P, C>(jobs, later); }
};
#endif

Kernels PickKernels(KernelPath path) {
#ifdef TAVLO_X86
    const bool popcnt = __builtin_cpu_supports("popcnt");
    const bool avx2 = popcnt && __builtin_cpu_supports("avx2");
    if (path == KernelPath::Best && avx2) {
        return KernelsOf<Avx2>(PlaneCounts{});
    }
    if (path != KernelPath::Portable && popcnt) {
        return KernelsOf<Popcnt>(PlaneCounts{});
    }
#endif
    return KernelsOf<Portable>(PlaneCounts{});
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
    Kernels kernels;

    Impl(const SiteMatrix& m, unsigned t, KernelPath path)
        : matrix(m),
          threads(t),
          planes(m, t, path != KernelPath::Best),
          kernels(PickKernels(path)) {}

    void countTile(const Tile& t, std::size_t first, PairCounts& out) const {
        TileCounts acc{};
        const Kernel& differences = kernels.differences[planes.planes() - 1];
        differences.tile({planes.row(0), planes.words(), planes.planes()}, differences.row, t,
                         acc.diffs.data());
        if (planes.gapWords() > 0) {
            kernels.common.tile({planes.gapRow(0), planes.gapWords(), 1}, kernels.common.row, t,
                                acc.gaps.data());
        }
        const std::size_t sites = matrix.siteCount();
        for (std::size_t e = t.e0; e < t.e1; ++e) {
            for (std::size_t j = t.j0; j < std::min(t.j1, e); ++j) {
                const std::size_t at = (e - t.e0) * kTileRows + (j - t.j0);
                out[TriangleOffset(first, e, j)] = {acc.diffs[at], sites - acc.gaps[at]};
            }
        }
    }
};

PairCounter::PairCounter(const SiteMatrix& matrix, unsigned threads, KernelPath path)
    : impl_(std::make_unique<Impl>(matrix, ResolveThreads(threads), path)) {}

PairCounter::~PairCounter() = default;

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

void PairCounter::countRows(std::size_t first, std::size_t last, PairCounts& out) const {
    out.resize(TriangleOffset(first, last, 0));
    const std::vector<Tile> tiles = TilesOf(first, last);
    const std::uint64_t work =
        std::uint64_t{out.size()} * std::max<std::size_t>(1, impl_->planes.words());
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
