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

#if defined(__x86_64__) || defined(__i386__)
// AVX2 gathers a bit of 32 codes in one instruction: shift it to the top of
// its byte and take the bytes' top bits.
[[gnu::target("avx2")]] void PackAvx2(const WordCodes& codes, unsigned planes, std::size_t words,
                                      std::uint64_t* out) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(codes.data()));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(codes.data() + 32));
    for (unsigned p = 0; p < planes; ++p) {
        const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(7 - p));
        const auto low =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_sll_epi16(lo, shift)));
        const auto high =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_sll_epi16(hi, shift)));
        out[p * words] = std::uint64_t{low} | (std::uint64_t{high} << 32);
    }
}
#endif

PackFunction PickPack() {
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("avx2")) {
        return &PackAvx2;
    }
#endif
    return &PackPortable;
}

void PackRow(const char* cells, std::size_t sites, const CodeTable& code, unsigned planes,
             std::size_t words, PackFunction pack, std::uint64_t* out) {
    for (std::size_t w = 0; w < words; ++w) {
        // Sites past the end keep code 0.
        WordCodes codes{};
        const std::size_t first = w * kSitesPerWord;
        const std::size_t n = std::min(kSitesPerWord, sites - first);
        for (std::size_t i = 0; i < n; ++i) {
            codes[i] = code[static_cast<std::uint8_t>(cells[first + i])];
        }
        pack(codes, planes, words, out + w);
    }
}

ByteSet BytesInUse(const SiteMatrix& matrix, unsigned threads) {
    const std::size_t rows = matrix.rows();
    const std::size_t sites = matrix.siteCount();
    // One table for each of four neighbouring sites keeps the stores apart,
    // which makes the scan about half again as fast.
    using Lanes = std::array<ByteSet, 4>;
    std::vector<Lanes> seen((rows + kRowsPerScan - 1) / kRowsPerScan, Lanes{});
    ParallelFor(threads, seen.size(), [&](std::size_t chunk) {
        Lanes& mine = seen[chunk];
        const std::size_t end = std::min(rows, (chunk + 1) * kRowsPerScan);
        for (std::size_t r = chunk * kRowsPerScan; r < end; ++r) {
            const char* cells = matrix.row(r);
            std::size_t i = 0;
            for (; i + mine.size() <= sites; i += mine.size()) {
                for (std::size_t k = 0; k < mine.size(); ++k) {
                    mine[k][static_cast<std::uint8_t>(cells[i + k])] = true;
                }
            }
            for (; i < sites; ++i) {
                mine[0][static_cast<std::uint8_t>(cells[i])] = true;
            }
        }
    });
    ByteSet all{};
    for (const Lanes& part : seen) {
        for (const ByteSet& lane : part) {
            for (std::size_t b = 0; b < all.size(); ++b) {
                all[b] = all[b] || lane[b];
            }
        }
    }
    return all;
}

}  // namespace

BitPlanes::BitPlanes(const SiteMatrix& matrix, unsigned threads) {
    if (matrix.rows() * matrix.siteCount() < kParallelCells) {
        threads = 1;
    }
    const ByteSet used = BytesInUse(matrix, threads);
    constexpr auto kGap = static_cast<std::uint8_t>('-');
    hasGaps_ = used[kGap];
    CodeTable code{};
    unsigned values = 0;
    for (std::size_t b = 0; b < used.size(); ++b) {
        if (used[b] && b != kGap) {
            code[b] = static_cast<std::uint8_t>(values++);
        }
    }
    // The gap code needs a value of its own.
    const unsigned codes = values + (hasGaps_ ? 1 : 0);
    planes_ = std::max(1U, static_cast<unsigned>(std::bit_width(std::max(1U, codes) - 1)));
    code[kGap] = static_cast<std::uint8_t>((1U << planes_) - 1);

    const std::size_t sites = matrix.siteCount();
    words_ = (sites + kSitesPerWord - 1) / kSitesPerWord;
    bits_.reset(new std::uint64_t[std::max<std::size_t>(1, matrix.rows() * words_ * planes_)]);
    const PackFunction pack = PickPack();
    ParallelFor(threads, matrix.rows(), [&](std::size_t r) {
        PackRow(matrix.row(r), sites, code, planes_, words_, pack,
                bits_.get() + r * words_ * planes_);
    });
}

}  // namespace tavlo
