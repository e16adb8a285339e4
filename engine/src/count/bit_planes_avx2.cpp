// The recoding into bit planes with AVX2: bytes looked up 32 at a time.
#include <immintrin.h>

#include <algorithm>
#include <array>

#include "base/parallel_for.h"
#include "count/bit_planes_kernels.h"

namespace tavlo {

namespace {

// AVX2 looks bytes up 32 at a time in 16-entry tables, one for each high
// nibble (the top four bits of a byte) that occurs: the low nibble picks the
// entry, and each byte keeps the entry from the table of its own high nibble.
using Lane = std::array<std::uint8_t, 32>;

// A 16-entry table in both halves of a vector, as the lookup wants it.
Lane Duplicated(const std::array<std::uint8_t, 16>& entries) {
    Lane lane{};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        lane[i] = entries[i];
        lane[i + 16] = entries[i];
    }
    return lane;
}

[[gnu::target("avx2")]] inline __m256i LoadLane(const Lane& lane) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lane.data()));
}

[[gnu::target("avx2")]] inline __m256i LowNibbles(__m256i x) {
    return _mm256_and_si256(x, _mm256_set1_epi8(0x0f));
}

[[gnu::target("avx2")]] inline __m256i HighNibbles(__m256i x) {
    return _mm256_and_si256(_mm256_srli_epi16(x, 4), _mm256_set1_epi8(0x0f));
}

// The bytes seen so far, and the same as bit h % 8 of entry l for the byte
// 16h + l: one table for h below 8, one for the rest.
struct KnownBytes {
    ByteSet set{};
    Lane belowEight{};
    Lane fromEight{};

    void rebuild() {
        std::array<std::uint8_t, 16> below{};
        std::array<std::uint8_t, 16> from{};
        for (std::size_t b = 0; b < set.size(); ++b) {
            if (set[b]) {
                auto& table = b < 128 ? below : from;
                table[b % 16] = static_cast<std::uint8_t>(table[b % 16] | (1U << (b / 16 % 8)));
            }
        }
        belowEight = Duplicated(below);
        fromEight = Duplicated(from);
    }
};

[[gnu::target("avx2")]] bool AllKnown(__m256i x, const KnownBytes& known) {
    const __m256i bitOf =
        _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16,
                         32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m256i lo = LowNibbles(x);
    // The top bit of a byte tells which of the two tables holds it.
    const __m256i row = _mm256_blendv_epi8(_mm256_shuffle_epi8(LoadLane(known.belowEight), lo),
                                           _mm256_shuffle_epi8(LoadLane(known.fromEight), lo), x);
    const __m256i hit = _mm256_and_si256(row, _mm256_shuffle_epi8(bitOf, HighNibbles(x)));
    return _mm256_movemask_epi8(_mm256_cmpeq_epi8(hit, _mm256_setzero_si256())) == 0;
}

// The code table as one lookup table per high nibble in use; or, when no two
// bytes in use share their low nibble (as A, C, G, T, N and - do not), as a
// single table looked up by the low nibble alone.
struct CodeLanes {
    std::array<Lane, 16> tables{};
    std::array<std::uint8_t, 16> nibbles{};
    std::size_t count = 0;
    bool byLowNibble = false;
    Lane lowNibbleTable{};

    CodeLanes(const CodeTable& code, const ByteSet& used) {
        std::array<std::uint8_t, 16> byLow{};
        std::array<bool, 16> lowTaken{};
        byLowNibble = true;
        for (std::size_t b = 0; b < used.size(); ++b) {
            if (used[b]) {
                byLowNibble = byLowNibble && !lowTaken[b % 16];
                lowTaken[b % 16] = true;
                byLow[b % 16] = code[b];
            }
        }
        lowNibbleTable = Duplicated(byLow);
        for (std::size_t h = 0; h < 16; ++h) {
            std::array<std::uint8_t, 16> entries{};
            bool any = false;
            for (std::size_t l = 0; l < 16; ++l) {
                entries[l] = code[16 * h + l];
                any = any || used[16 * h + l];
            }
            if (any) {
                tables[count] = Duplicated(entries);
                nibbles[count++] = static_cast<std::uint8_t>(h);
            }
        }
    }
};

[[gnu::target("avx2")]] inline __m256i CodesOf(__m256i x, const CodeLanes& lanes) {
    const __m256i lo = LowNibbles(x);
    if (lanes.byLowNibble) {
        return _mm256_shuffle_epi8(LoadLane(lanes.lowNibbleTable), lo);
    }
    const __m256i hi = HighNibbles(x);
    __m256i codes = _mm256_setzero_si256();
    for (std::size_t t = 0; t < lanes.count; ++t) {
        const __m256i mine =
            _mm256_cmpeq_epi8(hi, _mm256_set1_epi8(static_cast<char>(lanes.nibbles[t])));
        codes = _mm256_or_si256(
            codes, _mm256_and_si256(mine, _mm256_shuffle_epi8(LoadLane(lanes.tables[t]), lo)));
    }
    return codes;
}

// Bit p of 32 codes at once: shift it to the top of each byte and take the
// bytes' top bits.
[[gnu::target("avx2")]] inline std::uint64_t PlaneBits(__m256i lo, __m256i hi, unsigned p) {
    const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(7 - p));
    const auto low = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_sll_epi16(lo, shift)));
    const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_sll_epi16(hi, shift)));
    return std::uint64_t{low} | (std::uint64_t{high} << 32);
}

// Whole words straight from the cells; the last, partial one through codes
// padded with 0.
[[gnu::target("avx2")]] void PackRowAvx2(const char* cells, std::size_t sites,
                                         const CodeTable& code, const CodeLanes& lanes,
                                         unsigned planes, std::size_t stride, std::uint64_t* out) {
    const std::size_t full = sites / kSitesPerWord;
    for (std::size_t w = 0; w < full; ++w) {
        const char* at = cells + w * kSitesPerWord;
        const __m256i lo = CodesOf(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), lanes);
        const __m256i hi =
            CodesOf(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32)), lanes);
        for (unsigned p = 0; p < planes; ++p) {
            out[p * stride + w] = PlaneBits(lo, hi, p);
        }
    }
    PackRowPlain(cells + full * kSitesPerWord, sites - full * kSitesPerWord, code, planes, stride,
                 out + full);
}

}  // namespace

// Only runs of 32 bytes holding one not seen before are marked byte by byte.
[[gnu::target("avx2")]] void ScanAvx2(const SiteMatrix& matrix, std::size_t first, std::size_t last,
                                      ByteSet& out) {
    KnownBytes known;
    known.rebuild();
    const std::size_t sites = matrix.siteCount();
    for (std::size_t r = first; r < last; ++r) {
        const char* cells = matrix.row(r);
        std::size_t i = 0;
        for (; i + 32 <= sites; i += 32) {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells + i));
            if (!AllKnown(x, known)) {
                for (std::size_t k = 0; k < 32; ++k) {
                    known.set[static_cast<std::uint8_t>(cells[i + k])] = true;
                }
                known.rebuild();
            }
        }
        for (; i < sites; ++i) {
            known.set[static_cast<std::uint8_t>(cells[i])] = true;
        }
    }
    out = known.set;
}

void PackAvx2(const PackJob& job) {
    const CodeLanes lanes(job.code, job.used);
    const std::size_t sites = job.matrix.siteCount();
    const std::size_t rowWords = job.words * job.planes;
    ParallelFor(job.threads, job.matrix.rows(), [&](std::size_t r) {
        PackRowAvx2(job.matrix.row(r), sites, job.code, lanes, job.planes, job.words,
                    job.out + r * rowWords);
    });
}

}  // namespace tavlo
