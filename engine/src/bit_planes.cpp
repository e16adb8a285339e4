#include "bit_planes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "parallel_for.h"

namespace tavlo {

namespace {

constexpr std::size_t kSitesPerWord = 64;
constexpr std::size_t kRowsPerScan = 16;
// Below this many cells, starting threads costs more than it saves.
constexpr std::size_t kParallelCells = std::size_t{1} << 22;

using ByteSet = std::array<bool, 256>;
using CodeTable = std::array<std::uint8_t, 256>;

using WordCodes = std::array<std::uint8_t, kSitesPerWord>;
using PackFunction = void (*)(const WordCodes&, unsigned, std::size_t, std::uint64_t*);

// Bit k of the result is the lowest bit of byte k of `v`.
std::uint64_t GatherLowBits(std::uint64_t v) {
    return ((v & 0x0101010101010101ULL) * 0x0102040810204080ULL) >> 56;
}

std::uint64_t LoadEight(const std::uint8_t* bytes) {
    std::uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, bytes, sizeof v);
    } else {
        for (unsigned k = 0; k < 8; ++k) {
            v |= std::uint64_t{bytes[k]} << (8 * k);
        }
    }
    return v;
}

// The codes of 64 sites into one word of each plane, `words` apart.
void PackPortable(const WordCodes& codes, unsigned planes, std::size_t words, std::uint64_t* out) {
    std::array<std::uint64_t, 8> eights{};
    for (std::size_t g = 0; g < eights.size(); ++g) {
        eights[g] = LoadEight(codes.data() + 8 * g);
    }
    for (unsigned p = 0; p < planes; ++p) {
        std::uint64_t bits = 0;
        for (std::size_t g = 0; g < eights.size(); ++g) {
            bits |= GatherLowBits(eights[g] >> p) << (8 * g);
        }
        out[p * words] = bits;
    }
}

// Packs sites [0, sites) of a row; plane p of word w goes to out[p * stride + w].
void PackRow(const char* cells, std::size_t sites, const CodeTable& code, unsigned planes,
             std::size_t stride, PackFunction pack, std::uint64_t* out) {
    for (std::size_t first = 0, w = 0; first < sites; first += kSitesPerWord, ++w) {
        // Sites past the end keep code 0.
        WordCodes codes{};
        const std::size_t n = std::min(kSitesPerWord, sites - first);
        for (std::size_t i = 0; i < n; ++i) {
            codes[i] = code[static_cast<std::uint8_t>(cells[first + i])];
        }
        pack(codes, planes, stride, out + w);
    }
}

void ScanPortable(const SiteMatrix& matrix, std::size_t first, std::size_t last, ByteSet& out) {
    // One table for each of four neighbouring sites keeps the stores apart,
    // which makes the scan about half again as fast.
    std::array<ByteSet, 4> lanes{};
    const std::size_t sites = matrix.siteCount();
    for (std::size_t r = first; r < last; ++r) {
        const char* cells = matrix.row(r);
        std::size_t i = 0;
        for (; i + lanes.size() <= sites; i += lanes.size()) {
            for (std::size_t k = 0; k < lanes.size(); ++k) {
                lanes[k][static_cast<std::uint8_t>(cells[i + k])] = true;
            }
        }
        for (; i < sites; ++i) {
            lanes[0][static_cast<std::uint8_t>(cells[i])] = true;
        }
    }
    for (const ByteSet& lane : lanes) {
        for (std::size_t b = 0; b < out.size(); ++b) {
            out[b] = out[b] || lane[b];
        }
    }
}

#if defined(__x86_64__) || defined(__i386__)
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

[[gnu::target("avx2")]] void PackAvx2(const WordCodes& codes, unsigned planes, std::size_t stride,
                                      std::uint64_t* out) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(codes.data()));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(codes.data() + 32));
    for (unsigned p = 0; p < planes; ++p) {
        out[p * stride] = PlaneBits(lo, hi, p);
    }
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
    PackRow(cells + full * kSitesPerWord, sites - full * kSitesPerWord, code, planes, stride,
            &PackAvx2, out + full);
}
#endif

using ScanFunction = void (*)(const SiteMatrix&, std::size_t, std::size_t, ByteSet&);

ByteSet BytesInUse(const SiteMatrix& matrix, unsigned threads, ScanFunction scan) {
    const std::size_t rows = matrix.rows();
    std::vector<ByteSet> seen((rows + kRowsPerScan - 1) / kRowsPerScan, ByteSet{});
    ParallelFor(threads, seen.size(), [&](std::size_t chunk) {
        scan(matrix, chunk * kRowsPerScan, std::min(rows, (chunk + 1) * kRowsPerScan), seen[chunk]);
    });
    ByteSet all{};
    for (const ByteSet& part : seen) {
        for (std::size_t b = 0; b < all.size(); ++b) {
            all[b] = all[b] || part[b];
        }
    }
    return all;
}

}  // namespace

BitPlanes::BitPlanes(const SiteMatrix& matrix, unsigned threads, bool portable) {
    if (matrix.rows() * matrix.siteCount() < kParallelCells) {
        threads = 1;
    }
#if defined(__x86_64__) || defined(__i386__)
    const bool avx2 = !portable && __builtin_cpu_supports("avx2");
#else
    static_cast<void>(portable);
    const bool avx2 = false;
#endif
    ScanFunction scan = &ScanPortable;
#if defined(__x86_64__) || defined(__i386__)
    if (avx2) {
        scan = &ScanAvx2;
    }
#endif
    const ByteSet used = BytesInUse(matrix, threads, scan);
    constexpr auto kGap = static_cast<std::uint8_t>('-');
    const bool hasGaps = used[kGap];
    CodeTable code{};
    unsigned values = 0;
    for (std::size_t b = 0; b < used.size(); ++b) {
        if (used[b] && b != kGap) {
            code[b] = static_cast<std::uint8_t>(values++);
        }
    }
    // The gap code needs a value of its own.
    const unsigned codes = values + (hasGaps ? 1 : 0);
    planes_ = std::max(1U, static_cast<unsigned>(std::bit_width(std::max(1U, codes) - 1)));
    code[kGap] = static_cast<std::uint8_t>((1U << planes_) - 1);

    const std::size_t sites = matrix.siteCount();
    words_ = (sites + kSitesPerWord - 1) / kSitesPerWord;
    bits_ = MakeLargeArray<std::uint64_t>(matrix.rows() * words_ * planes_);
    std::uint64_t* bits = bits_.get();
    const std::size_t rowWords = words_ * planes_;
#if defined(__x86_64__) || defined(__i386__)
    if (avx2) {
        const CodeLanes lanes(code, used);
        ParallelFor(threads, matrix.rows(), [&](std::size_t r) {
            PackRowAvx2(matrix.row(r), sites, code, lanes, planes_, words_, bits + r * rowWords);
        });
    } else
#endif
    {
        ParallelFor(threads, matrix.rows(), [&](std::size_t r) {
            PackRow(matrix.row(r), sites, code, planes_, words_, &PackPortable,
                    bits + r * rowWords);
        });
    }
    if (hasGaps) {
        keepGaps(matrix.rows(), threads);
    }
}

std::uint64_t BitPlanes::gapsOf(std::size_t r, std::size_t w) const {
    const std::uint64_t* at = row(r) + w;
    std::uint64_t gaps = at[0];
    for (unsigned p = 1; p < planes_; ++p) {
        gaps &= at[p * words_];
    }
    return gaps;
}

void BitPlanes::keepGaps(std::size_t rows, unsigned threads) {
    // For every word, how many rows have a gap there (up to two), counted a
    // block of rows at a time.
    constexpr std::size_t kRowsPerCount = 64;
    std::vector<std::vector<std::uint8_t>> partial((rows + kRowsPerCount - 1) / kRowsPerCount);
    ParallelFor(threads, partial.size(), [&](std::size_t b) {
        std::vector<std::uint8_t>& rowsWithGaps = partial[b];
        rowsWithGaps.assign(words_, 0);
        for (std::size_t r = b * kRowsPerCount; r < std::min(rows, (b + 1) * kRowsPerCount); ++r) {
            for (std::size_t w = 0; w < words_; ++w) {
                const bool gap = gapsOf(r, w) != 0;
                rowsWithGaps[w] =
                    static_cast<std::uint8_t>(std::min(2, rowsWithGaps[w] + (gap ? 1 : 0)));
            }
        }
    });
    std::vector<std::uint8_t> rowsWithGaps(words_, 0);
    for (const std::vector<std::uint8_t>& part : partial) {
        for (std::size_t w = 0; w < words_; ++w) {
            rowsWithGaps[w] = static_cast<std::uint8_t>(std::min(2, rowsWithGaps[w] + part[w]));
        }
    }
    std::vector<std::size_t> shared;
    for (std::size_t w = 0; w < words_; ++w) {
        if (rowsWithGaps[w] == 2) {
            shared.push_back(w);
        }
    }
    gapWords_ = shared.size();
    if (gapWords_ == 0) {
        return;
    }
    gaps_ = MakeLargeArray<std::uint64_t>(rows * gapWords_);
    ParallelFor(threads, rows, [&](std::size_t r) {
        std::uint64_t* out = gaps_.get() + r * gapWords_;
        for (std::size_t k = 0; k < gapWords_; ++k) {
            out[k] = gapsOf(r, shared[k]);
        }
    });
}

}  // namespace tavlo
