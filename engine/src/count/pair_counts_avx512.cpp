// The tile kernels with AVX-512 and its popcount of eight words at once.
#include <immintrin.h>

#include <array>

#include "count/pair_counts_kernels.h"

namespace tavlo {

namespace {

// Eight words of a plane at a time; a stretch shorter than eight words at
// the end of a job is loaded with the words past it as zeros, which count
// nowhere, so no scalar code is left over.
[[gnu::target("avx512f"), gnu::always_inline]] inline __m512i Load(__mmask8 keep,
                                                                   const std::uint64_t* p) {
    return _mm512_maskz_loadu_epi64(keep, p);
}

// The sum of the eight words, once a block (the library's own reduction
// trips the compiler's uninitialised-value warning).
[[gnu::target("avx512f"), gnu::always_inline]] inline std::uint64_t Sum(__m512i v) {
    std::array<std::uint64_t, 8> lanes{};
    _mm512_storeu_si512(lanes.data(), v);
    std::uint64_t sum = 0;
    for (const std::uint64_t lane : lanes) {
        sum += lane;
    }
    return sum;
}

// The bit functions of three inputs (x, a, b) for the ternary logic
// instruction: x | (a ^ b), and x & a & b.
constexpr int kOrDiffering = 0xf6;
constexpr int kAndBoth = 0x80;

// L later rows against earlier rows k to k + B over the whole job, with the
// differences counted per word in n and the common gaps in m. The 32
// registers hold all 2 x L x B counts of a block at once.
template <unsigned P, Count C, unsigned L, unsigned B>
[[gnu::target("avx512f,avx512vpopcntdq"), gnu::always_inline]] inline void Avx512Block(
    const RowJob* jobs, std::size_t k) {
    const std::size_t s = jobs[0].stride;
    const std::size_t w1 = jobs[0].w1;
    __m512i n[L][B];
    __m512i m[L][B];
#pragma GCC unroll 8
    for (unsigned l = 0; l < L; ++l) {
#pragma GCC unroll 8
        for (unsigned q = 0; q < B; ++q) {
            n[l][q] = _mm512_setzero_si512();
            m[l][q] = _mm512_setzero_si512();
        }
    }
    for (std::size_t w = jobs[0].w0; w < w1; w += 8) {
        const auto keep = static_cast<__mmask8>(w + 8 <= w1 ? 0xffU : (1U << (w1 - w)) - 1U);
#pragma GCC unroll 8
        for (unsigned q = 0; q < B; ++q) {
            const std::uint64_t* b = jobs[0].b[k + q];
            __m512i x[L];
            __m512i g[L];
#pragma GCC unroll 8
            for (unsigned l = 0; l < L; ++l) {
                x[l] = _mm512_setzero_si512();
                g[l] = _mm512_set1_epi64(-1);
            }
#pragma GCC unroll 8
            for (unsigned p = 0; p < P; ++p) {
                const __m512i bp = Load(keep, b + p * s + w);
#pragma GCC unroll 8
                for (unsigned l = 0; l < L; ++l) {
                    const __m512i ap = Load(keep, jobs[l].a + p * s + w);
                    x[l] = _mm512_ternarylogic_epi64(x[l], ap, bp, kOrDiffering);
                    if constexpr (C == Count::Both) {
                        g[l] = _mm512_ternarylogic_epi64(g[l], ap, bp, kAndBoth);
                    }
                }
            }
#pragma GCC unroll 8
            for (unsigned l = 0; l < L; ++l) {
                n[l][q] = _mm512_add_epi64(n[l][q], _mm512_popcnt_epi64(x[l]));
                if constexpr (C == Count::Both) {
                    m[l][q] = _mm512_add_epi64(m[l][q], _mm512_popcnt_epi64(g[l]));
                }
            }
        }
    }
#pragma GCC unroll 8
    for (unsigned l = 0; l < L; ++l) {
#pragma GCC unroll 8
        for (unsigned q = 0; q < B; ++q) {
            jobs[l].counts[k + q] += Sum(n[l][q]);
            if constexpr (C == Count::Both) {
                jobs[l].gaps[k + q] += Sum(m[l][q]);
            }
        }
    }
}

template <unsigned P, Count C>
[[gnu::target("avx512f,avx512vpopcntdq")]] void Avx512Rows(const RowJob* jobs, unsigned later) {
    constexpr unsigned kB = 4;
    std::size_t k = 0;
    if (later == 2) {
        const std::size_t both = std::min(jobs[0].count, jobs[1].count);
        for (; k + kB <= both; k += kB) {
            Avx512Block<P, C, 2, kB>(jobs, k);
        }
    }
    for (unsigned l = 0; l < later; ++l) {
        std::size_t kk = k;
        for (; kk + kB <= jobs[l].count; kk += kB) {
            Avx512Block<P, C, 1, kB>(&jobs[l], kk);
        }
        for (; kk < jobs[l].count; ++kk) {
            Avx512Block<P, C, 1, 1>(&jobs[l], kk);
        }
    }
}

template <unsigned P, Count C>
struct Avx512 {
    static void Run(const RowJob* jobs, unsigned later) { Avx512Rows<P, C>(jobs, later); }
};

}  // namespace

Kernels Avx512Kernels() { return KernelsOf<Avx512>(PlaneCounts{}); }

}  // namespace tavlo
