// The tile kernels with AVX2.
#include <immintrin.h>

#include "count/pair_counts_kernels.h"

namespace tavlo {

namespace {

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

// The bits of four words at `w` for each of L later rows against the
// earlier row `b`: x where some plane differs, and under Count::Both g where
// both rows have a gap. Each word of the earlier row is loaded once for all L.
template <unsigned P, Count C, unsigned L>
[[gnu::target("avx2"), gnu::always_inline]] inline void CountedWords(const RowJob* jobs,
                                                                     const std::uint64_t* b,
                                                                     std::size_t w, __m256i (&x)[L],
                                                                     __m256i (&g)[L]) {
    const std::size_t s = jobs[0].stride;
#pragma GCC unroll 8
    for (unsigned l = 0; l < L; ++l) {
        x[l] = _mm256_setzero_si256();
        g[l] = _mm256_set1_epi8(-1);
    }
#pragma GCC unroll 8
    for (unsigned p = 0; p < P; ++p) {
        const __m256i bp = Load(b + p * s + w);
#pragma GCC unroll 8
        for (unsigned l = 0; l < L; ++l) {
            const __m256i ap = Load(jobs[l].a + p * s + w);
            x[l] = _mm256_or_si256(x[l], _mm256_xor_si256(ap, bp));
            if constexpr (C == Count::Both) {
                g[l] = _mm256_and_si256(g[l], _mm256_and_si256(ap, bp));
            }
        }
    }
}

// The bits counted per byte: the differences in n, the common gaps in m.
template <unsigned L, unsigned B>
struct ByteSums {
    __m256i n[L][B];
    __m256i m[L][B];
};

// Words [start, stop) of L later rows against earlier rows k to k + B, with
// the bits counted per byte; at most kStepsPerWidening steps of four words,
// so that no byte count overflows.
template <unsigned P, Count C, unsigned L, unsigned B>
[[gnu::target("avx2"), gnu::always_inline]] inline void CountStretch(
    const RowJob* jobs, std::size_t k, std::size_t start, std::size_t stop, ByteSums<L, B>& sums) {
    for (std::size_t w = start; w < stop; w += 4) {
#pragma GCC unroll 8
        for (unsigned q = 0; q < B; ++q) {
            __m256i x[L];
            __m256i g[L];
            CountedWords<P, C, L>(jobs, jobs[0].b[k + q], w, x, g);
#pragma GCC unroll 8
            for (unsigned l = 0; l < L; ++l) {
                sums.n[l][q] = _mm256_add_epi8(sums.n[l][q], ByteCounts(x[l]));
                if constexpr (C == Count::Both) {
                    sums.m[l][q] = _mm256_add_epi8(sums.m[l][q], ByteCounts(g[l]));
                }
            }
        }
    }
}

// L later rows against B earlier rows at once: each word of an earlier row
// is loaded once for all L later rows, which halves the traffic from the
// second-level cache where the earlier block lives. Returns the first word
// left for the scalar code.
template <unsigned P, Count C, unsigned L, unsigned B>
[[gnu::target("avx2"), gnu::always_inline]] inline std::size_t Avx2Block(const RowJob* jobs,
                                                                         std::size_t k) {
    const RowJob& job = jobs[0];
    const std::size_t end = job.w0 + (job.w1 - job.w0) / 4 * 4;
    for (std::size_t start = job.w0; start < end; start += 4 * kStepsPerWidening) {
        ByteSums<L, B> sums;
#pragma GCC unroll 8
        for (unsigned l = 0; l < L; ++l) {
#pragma GCC unroll 8
            for (unsigned q = 0; q < B; ++q) {
                sums.n[l][q] = _mm256_setzero_si256();
                sums.m[l][q] = _mm256_setzero_si256();
            }
        }
        CountStretch<P, C, L, B>(jobs, k, start, std::min(end, start + 4 * kStepsPerWidening),
                                 sums);
#pragma GCC unroll 8
        for (unsigned l = 0; l < L; ++l) {
#pragma GCC unroll 8
            for (unsigned q = 0; q < B; ++q) {
                jobs[l].counts[k + q] += SumBytes(sums.n[l][q]);
                if constexpr (C == Count::Both) {
                    jobs[l].gaps[k + q] += SumBytes(sums.m[l][q]);
                }
            }
        }
    }
    return end;
}

// Two counts a pair take twice the registers: half as many earlier rows at
// once keep them within the sixteen that AVX2 has.
template <Count C>
inline constexpr unsigned kEarlierAtOnce = C == Count::Both ? 2 : 4;

template <unsigned P, Count C>
[[gnu::target("avx2,popcnt")]] void Avx2Rows(const RowJob* jobs, unsigned later) {
    constexpr unsigned kB = kEarlierAtOnce<C>;
    std::size_t k = 0;
    if (later == 2) {
        const std::size_t both = std::min(jobs[0].count, jobs[1].count);
        for (; k + kB <= both; k += kB) {
            const std::size_t w = Avx2Block<P, C, 2, kB>(jobs, k);
            ScalarBlock<P, C, kB>(jobs[0], k, w);
            ScalarBlock<P, C, kB>(jobs[1], k, w);
        }
    }
    for (unsigned l = 0; l < later; ++l) {
        std::size_t kk = k;
        for (; kk + kB <= jobs[l].count; kk += kB) {
            ScalarBlock<P, C, kB>(jobs[l], kk, Avx2Block<P, C, 1, kB>(&jobs[l], kk));
        }
        for (; kk < jobs[l].count; ++kk) {
            ScalarBlock<P, C, 1>(jobs[l], kk, Avx2Block<P, C, 1, 1>(&jobs[l], kk));
        }
    }
}

template <unsigned P, Count C>
struct Avx2 {
    static void Run(const RowJob* jobs, unsigned later) { Avx2Rows<P, C>(jobs, later); }
};

}  // namespace

Kernels Avx2Kernels() { return KernelsOf<Avx2>(PlaneCounts{}); }

}  // namespace tavlo
