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

// One later row against `count` earlier rows over words [w0, w1) of every
// plane; adds to diffs[k] and gaps[k] for earlier row k.
struct RowJob {
    const std::uint64_t* a;
    const std::uint64_t* const* b;
    std::size_t count;
    std::size_t stride;  // words from one plane of a row to the next
    std::size_t w0, w1;
    std::uint64_t* diffs;
    std::uint64_t* gaps;
};

using RowFunction = void (*)(const RowJob&);

// B earlier rows at once, so that the later row's words are loaded once for
// all; from word w0 to the end of the job.
template <unsigned P, bool Gaps, unsigned B>
[[gnu::always_inline]] inline void ScalarBlock(const RowJob& job, std::size_t k, std::size_t w0) {
    const std::size_t s = job.stride;
    std::array<std::uint64_t, B> d{};
    std::array<std::uint64_t, B> g{};
    for (std::size_t w = w0; w < job.w1; ++w) {
        std::uint64_t gapA = ~std::uint64_t{0};
#pragma GCC unroll 8
        for (unsigned p = 0; p < P; ++p) {
            gapA &= job.a[p * s + w];
        }
#pragma GCC unroll 8
        for (unsigned q = 0; q < B; ++q) {
            const std::uint64_t* b = job.b[k + q];
            std::uint64_t x = 0;
            std::uint64_t gaps = gapA;
#pragma GCC unroll 8
            for (unsigned p = 0; p < P; ++p) {
                x |= job.a[p * s + w] ^ b[p * s + w];
                gaps &= b[p * s + w];
            }
            d[q] += std::popcount(x);
            if constexpr (Gaps) {
                g[q] += std::popcount(gaps);
            }
        }
    }
#pragma GCC unroll 8
    for (unsigned q = 0; q < B; ++q) {
        job.diffs[k + q] += d[q];
        job.gaps[k + q] += g[q];
    }
}

template <unsigned P, bool Gaps>
[[gnu::always_inline]] inline void ScalarRow(const RowJob& job) {
    std::size_t k = 0;
    for (; k + 4 <= job.count; k += 4) {
        ScalarBlock<P, Gaps, 4>(job, k, job.w0);
    }
    for (; k < job.count; ++k) {
        ScalarBlock<P, Gaps, 1>(job, k, job.w0);
    }
}

template <unsigned P, bool Gaps>
void PortableRow(const RowJob& job) {
    ScalarRow<P, Gaps>(job);
}

#ifdef TAVLO_X86
// The same code for processors with a popcount instruction; without one,
// each popcount is spelt out in a dozen instructions.
template <unsigned P, bool Gaps>
[[gnu::target("popcnt")]] void PopcntRow(const RowJob& job) {
    ScalarRow<P, Gaps>(job);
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

// Returns the first word left for the scalar code.
template <unsigned P, bool Gaps, unsigned B>
[[gnu::target("avx2"), gnu::always_inline]] inline std::size_t Avx2Block(const RowJob& job,
                                                                         std::size_t k) {
    const std::size_t s = job.stride;
    const std::size_t end = job.w0 + (job.w1 - job.w0) / 4 * 4;
    for (std::size_t start = job.w0; start < end; start += 4 * kStepsPerWidening) {
        const std::size_t stop = std::min(end, start + 4 * kStepsPerWidening);
        __m256i d[B];
        __m256i g[B];
#pragma GCC unroll 8
        for (unsigned q = 0; q < B; ++q) {
            d[q] = _mm256_setzero_si256();
            g[q] = _mm256_setzero_si256();
        }
        for (std::size_t w = start; w < stop; w += 4) {
            __m256i a[P];
            __m256i gapA = Load(job.a + w);
#pragma GCC unroll 8
            for (unsigned p = 0; p < P; ++p) {
                a[p] = Load(job.a + p * s + w);
                gapA = _mm256_and_si256(gapA, a[p]);
            }
            // Most words of a row hold no gap; their common gaps are zero.
            const bool anyGap = Gaps && _mm256_testz_si256(gapA, gapA) == 0;
#pragma GCC unroll 8
            for (unsigned q = 0; q < B; ++q) {
                const std::uint64_t* b = job.b[k + q] + w;
                __m256i x = _mm256_setzero_si256();
                __m256i gaps = gapA;
#pragma GCC unroll 8
                for (unsigned p = 0; p < P; ++p) {
                    const __m256i bp = Load(b + p * s);
                    x = _mm256_or_si256(x, _mm256_xor_si256(a[p], bp));
                    gaps = _mm256_and_si256(gaps, bp);
                }
                d[q] = _mm256_add_epi8(d[q], ByteCounts(x));
                if (anyGap) {
                    g[q] = _mm256_add_epi8(g[q], ByteCounts(gaps));
                }
            }
        }
#pragma GCC unroll 8
        for (unsigned q = 0; q < B; ++q) {
            job.diffs[k + q] += SumBytes(d[q]);
            if constexpr (Gaps) {
                job.gaps[k + q] += SumBytes(g[q]);
            }
        }
    }
    return end;
}

template <unsigned P, bool Gaps>
[[gnu::target("avx2,popcnt")]] void Avx2Row(const RowJob& job) {
    std::size_t k = 0;
    for (; k + 4 <= job.count; k += 4) {
        ScalarBlock<P, Gaps, 4>(job, k, Avx2Block<P, Gaps, 4>(job, k));
    }
    for (; k < job.count; ++k) {
        ScalarBlock<P, Gaps, 1>(job, k, Avx2Block<P, Gaps, 1>(job, k));
    }
}
#endif

template <unsigned P>
void CountTile(const BitPlanes& planes, RowFunction row, const Tile& t, TileCounts& acc) {
    const std::size_t words = planes.words();
    const std::size_t chunk =
        std::max<std::size_t>(4, kTileChunkBytes / (kTileRows * P * 8) / 4 * 4);
    std::array<const std::uint64_t*, kTileRows> earlier{};
    for (std::size_t j = t.j0; j < t.j1; ++j) {
        earlier[j - t.j0] = planes.row(j);
    }
    for (std::size_t w0 = 0; w0 < words; w0 += chunk) {
        for (std::size_t e = t.e0; e < t.e1; ++e) {
            const std::size_t r = e - t.e0;
            row({planes.row(e), earlier.data(), std::min(t.j1, e) - std::min(t.j0, e), words, w0,
                 std::min(words, w0 + chunk), acc.diffs.data() + r * kTileRows,
                 acc.gaps.data() + r * kTileRows});
        }
    }
}

// A tile function and the row function it calls, for one plane count.
struct Kernel {
    void (*tile)(const BitPlanes&, RowFunction, const Tile&, TileCounts&) = nullptr;
    RowFunction row = nullptr;
};

// The kernels for plane counts 1 to kMaxPlanes, with and without gaps, one
// table per instruction set.
using Kernels = std::array<std::array<Kernel, BitPlanes::kMaxPlanes>, 2>;
using PlaneCounts = std::make_index_sequence<BitPlanes::kMaxPlanes>;

template <std::size_t... I>
constexpr Kernels PortableKernels(std::index_sequence<I...> /*unused*/) {
    return {{{Kernel{&CountTile<I + 1>, &PortableRow<I + 1, false>}...},
             {Kernel{&CountTile<I + 1>, &PortableRow<I + 1, true>}...}}};
}

#ifdef TAVLO_X86
template <std::size_t... I>
constexpr Kernels PopcntKernels(std::index_sequence<I...> /*unused*/) {
    return {{{Kernel{&CountTile<I + 1>, &PopcntRow<I + 1, false>}...},
             {Kernel{&CountTile<I + 1>, &PopcntRow<I + 1, true>}...}}};
}

template <std::size_t... I>
constexpr Kernels Avx2Kernels(std::index_sequence<I...> /*unused*/) {
    return {{{Kernel{&CountTile<I + 1>, &Avx2Row<I + 1, false>}...},
             {Kernel{&CountTile<I + 1>, &Avx2Row<I + 1, true>}...}}};
}
#endif

Kernel PickKernel(const BitPlanes& planes, KernelPath path) {
    const std::size_t gaps = planes.hasGaps() ? 1 : 0;
    const std::size_t p = planes.planes() - 1;
#ifdef TAVLO_X86
    const bool popcnt = __builtin_cpu_supports("popcnt");
    const bool avx2 = popcnt && __builtin_cpu_supports("avx2");
    if (path == KernelPath::Best && avx2) {
        return Avx2Kernels(PlaneCounts{})[gaps][p];
    }
    if (path != KernelPath::Portable && popcnt) {
        return PopcntKernels(PlaneCounts{})[gaps][p];
    }
#endif
    return PortableKernels(PlaneCounts{})[gaps][p];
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
    Kernel kernel;

    Impl(const SiteMatrix& m, unsigned t, KernelPath path)
        : matrix(m),
          threads(t),
          planes(m, t, path != KernelPath::Best),
          kernel(PickKernel(planes, path)) {}

    void countTile(const Tile& t, std::size_t first, std::vector<PairCount>& out) const {
        TileCounts acc{};
        kernel.tile(planes, kernel.row, t, acc);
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
