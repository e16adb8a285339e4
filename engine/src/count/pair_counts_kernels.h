// The kernels that count a tile of row pairs over their bit planes, as the
// pair counter runs them. The plain kernel in pair_counts.cpp is the rule;
// pair_counts_popcnt.cpp, pair_counts_avx2.cpp and pair_counts_avx512.cpp
// give the same counts faster, and kernel_dispatch.cpp picks them for the
// processor.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "base/instruction_tier.h"
#include "count/bit_planes.h"
#include "count/pair_counts.h"

namespace tavlo {

// A tile compares a block of later rows with a block of earlier rows, a
// chunk of words at a time, so that the earlier block's words stay in the
// core's second-level cache while every later row passes over them; small
// tiles with long chunks keep the cost of starting a chunk low.
inline constexpr std::size_t kTileChunkBytes = std::size_t{256} * 1024;

struct Tile {
    std::size_t e0, e1;  // later rows [e0, e1)
    std::size_t j0, j1;  // earlier rows [j0, j1); only pairs with j < e count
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
// differs, or those and also the common gaps, the sites set in every plane
// of both rows, from the same loads.
enum class Count { Differences, Both };

// One later row against `count` earlier rows over words [w0, w1) of every
// plane; adds to counts[k] (and under Count::Both to gaps[k]) for earlier
// row k.
struct RowJob {
    const std::uint64_t* a;
    const std::uint64_t* const* b;
    std::size_t count;
    std::size_t stride;  // words from one plane of a row to the next
    std::size_t w0, w1;
    std::uint64_t* counts;
    std::uint64_t* gaps;
};

// Runs `later` (1 or 2) jobs that share their earlier rows and words.
using RowFunction = void (*)(const RowJob* jobs, unsigned later);

// The bits of word w where some plane differs.
template <unsigned P>
[[gnu::always_inline]] inline std::uint64_t Differing(const std::uint64_t* a,
                                                      const std::uint64_t* b, std::size_t s,
                                                      std::size_t w) {
    std::uint64_t x = 0;
#pragma GCC unroll 8
    for (unsigned p = 0; p < P; ++p) {
        x |= a[p * s + w] ^ b[p * s + w];
    }
    return x;
}

// The bits of word w that are gaps in both rows.
template <unsigned P>
[[gnu::always_inline]] inline std::uint64_t BothGaps(const std::uint64_t* a, const std::uint64_t* b,
                                                     std::size_t s, std::size_t w) {
    std::uint64_t g = ~std::uint64_t{0};
#pragma GCC unroll 8
    for (unsigned p = 0; p < P; ++p) {
        g &= a[p * s + w] & b[p * s + w];
    }
    return g;
}

// B earlier rows at once, so that the later row's words are loaded once for
// all; from word w0 to the end of the job.
template <unsigned P, Count C, unsigned B>
[[gnu::always_inline]] inline void ScalarBlock(const RowJob& job, std::size_t k, std::size_t w0) {
    std::array<std::uint64_t, B> n{};
    std::array<std::uint64_t, B> g{};
    for (std::size_t w = w0; w < job.w1; ++w) {
#pragma GCC unroll 8
        for (unsigned q = 0; q < B; ++q) {
            n[q] += std::popcount(Differing<P>(job.a, job.b[k + q], job.stride, w));
            if constexpr (C == Count::Both) {
                g[q] += std::popcount(BothGaps<P>(job.a, job.b[k + q], job.stride, w));
            }
        }
    }
#pragma GCC unroll 8
    for (unsigned q = 0; q < B; ++q) {
        job.counts[k + q] += n[q];
        if constexpr (C == Count::Both) {
            job.gaps[k + q] += g[q];
        }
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

// The counts of a tile's pairs, each at (e - e0) * kTileRows + (j - j0).
struct TileCounts {
    std::array<std::uint64_t, kTileRows * kTileRows> diffs;
    std::array<std::uint64_t, kTileRows * kTileRows> gaps;
};

// Adds the counts of a tile's pairs to `counts`.
template <unsigned P>
void CountTile(const PlaneRows& planes, RowFunction row, const Tile& t, TileCounts& counts) {
    const std::size_t words = planes.words;
    const std::size_t chunk =
        std::max<std::size_t>(8, kTileChunkBytes / (kTileRows * P * 8) / 8 * 8);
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
                const std::size_t at = (e + l - t.e0) * kTileRows;
                jobs[l] = {planes.row(e + l),
                           earlier.data(),
                           std::min(t.j1, e + l) - std::min(t.j0, e + l),
                           words,
                           w0,
                           std::min(words, w0 + chunk),
                           counts.diffs.data() + at,
                           counts.gaps.data() + at};
            }
            row(jobs.data(), later);
        }
    }
}

using TileFunction = void (*)(const PlaneRows&, RowFunction, const Tile&, TileCounts&);

// A tile function and the row function it calls.
struct Kernel {
    TileFunction tile = nullptr;
    RowFunction row = nullptr;
};

// For plane counts 1 to kMaxPlanes, the kernels of one instruction set that
// count the differences alone, and those that count the common gaps too.
struct Kernels {
    std::array<Kernel, BitPlanes::kMaxPlanes> differences;
    std::array<Kernel, BitPlanes::kMaxPlanes> both;
};
using PlaneCounts = std::make_index_sequence<BitPlanes::kMaxPlanes>;

template <template <unsigned, Count> class Rows, std::size_t... I>
constexpr Kernels KernelsOf(std::index_sequence<I...> /*unused*/) {
    return {{{Kernel{&CountTile<I + 1>, &Rows<I + 1, Count::Differences>::Run}...}},
            {{Kernel{&CountTile<I + 1>, &Rows<I + 1, Count::Both>::Run}...}}};
}

// The kernels of one instruction set: Rows<P, C>::Run counts P planes for C.
template <unsigned P, Count C>
struct PlainRows {
    static void Run(const RowJob* jobs, unsigned later) { ScalarRows<P, C>(jobs, later); }
};

Kernels PlainKernels();
#if defined(__x86_64__)
Kernels PopcntKernels();
Kernels Avx2Kernels();
Kernels Avx512Kernels();
#endif

// The widest kernels up to `widest` that the processor runs.
Kernels PickCountKernels(InstructionTier widest);

}  // namespace tavlo
