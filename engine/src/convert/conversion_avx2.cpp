// The conversion thirty-two characters a step, with AVX2 byte shuffles.
#include "convert/conversion_ssse3.h"

namespace tavlo {

namespace {

// Stores the sites of `packed`, two lanes of two groups of eight characters
// each packed to the front of its group, one after the other from `index`.
// `before` holds the sites before each group but the first.
[[gnu::target("avx2"), gnu::always_inline]] inline void StoreGroups(char* __restrict row,
                                                                    std::size_t index,
                                                                    __m256i packed,
                                                                    const std::size_t* before) {
    const __m128i low = _mm256_castsi256_si128(packed);
    const __m128i high = _mm256_extracti128_si256(packed, 1);
    // Each store writes eight cells, sites first and then leftovers, so the stores must run from
    // the front: with five sites in the first group, the second store starts at index + 5 and
    // covers the three leftover cells. In another order, leftovers would overwrite sites.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row + index), low);
    _mm_storeh_pd(reinterpret_cast<double*>(row + index + before[0]), _mm_castsi128_pd(low));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row + index + before[1]), high);
    _mm_storeh_pd(reinterpret_cast<double*>(row + index + before[2]), _mm_castsi128_pd(high));
}

// Thirty-two characters at `p` at once, as ConvertSixteen does sixteen; a
// row needs room for thirty-two cells past `index`.
template <ConversionMode kMode, bool kFeedsReference>
[[gnu::target("avx2,popcnt"), gnu::always_inline]] inline std::size_t ConvertThirtyTwo(
    const char* __restrict x, const char* __restrict r, char* __restrict y, std::size_t p,
    char* __restrict row, char* __restrict row0, std::size_t index) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + p));
    const __m256i rv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + p));
    const __m256i dot = _mm256_set1_epi8('.');
    __m256i out;
    if constexpr (kMode == ConversionMode::NormalToPoint) {
        // A blank that agrees with the reference stays blank instead of becoming a dot.
        const __m256i same = _mm256_andnot_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(' ')),
                                                 _mm256_cmpeq_epi8(v, rv));
        out = _mm256_blendv_epi8(v, dot, same);
    } else {
        const __m256i rt = _mm256_sub_epi8(rv, _mm256_set1_epi8(kFirstSiteCharacter));
        // AVX2 has no unsigned byte comparison, so "the minimum with the span is the value itself"
        // stands for "at most the span". Characters below the first site character wrap round: a
        // space gives 32 - 45 = 243, past 77, and is no site.
        const __m256i referenceSite =
            _mm256_cmpeq_epi8(_mm256_min_epu8(rt, _mm256_set1_epi8(kSiteSpan)), rt);
        // A dot over a reference character that is no site stays a dot.
        const __m256i restore = _mm256_and_si256(_mm256_cmpeq_epi8(v, dot), referenceSite);
        out = _mm256_blendv_epi8(v, rv, restore);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y + p), out);
    // The matrix takes the normal form: the input when dots are being written, the output when
    // they are being restored.
    const __m256i collected = kMode == ConversionMode::NormalToPoint ? v : out;
    const __m256i t = _mm256_sub_epi8(collected, _mm256_set1_epi8(kFirstSiteCharacter));
    const __m256i site = _mm256_cmpeq_epi8(_mm256_min_epu8(t, _mm256_set1_epi8(kSiteSpan)), t);
    const auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(site));
    // The byte shuffle counts from 0 to 15 within each lane, so the upper group of each lane has 8
    // added to its indices. The arguments run from the highest group down.
    const __m256i shuffle =
        _mm256_add_epi8(_mm256_set_epi64x(static_cast<long long>(kPackShuffles[mask >> 24]),
                                          static_cast<long long>(kPackShuffles[mask >> 16 & 0xFFU]),
                                          static_cast<long long>(kPackShuffles[mask >> 8 & 0xFFU]),
                                          static_cast<long long>(kPackShuffles[mask & 0xFFU])),
                        _mm256_set_epi64x(0x0808080808080808LL, 0, 0x0808080808080808LL, 0));
    // Running totals: a mask of 0x030F00FF gives 8, 8 and 12, and the index advances by 14.
    const std::size_t before[3] = {static_cast<std::size_t>(_mm_popcnt_u32(mask & 0xFFU)),
                                   static_cast<std::size_t>(_mm_popcnt_u32(mask & 0xFFFFU)),
                                   static_cast<std::size_t>(_mm_popcnt_u32(mask & 0xFFFFFFU))};
    StoreGroups(row, index, _mm256_shuffle_epi8(collected, shuffle), before);
    if constexpr (kFeedsReference) {
        // The shuffle made from the taxon's sites also packs the reference, which keeps both rows
        // in the same columns.
        StoreGroups(row0, index, _mm256_shuffle_epi8(rv, shuffle), before);
    }
    return index + static_cast<std::size_t>(_mm_popcnt_u32(mask));
}

template <ConversionMode kMode, bool kFeedsReference>
struct ThirtyTwo {
    [[gnu::target("avx2,popcnt")]] static std::size_t Run(const ConversionSpan& s) {
        std::size_t index = s.index;
        std::size_t p = s.from;
        // No check against rowEnd is needed: the index grows by at most one per character, and
        // Converter::convert reserves a cell for each character left in the line.
        for (; p + 32 <= s.to; p += 32) {
            index =
                ConvertThirtyTwo<kMode, kFeedsReference>(s.x, s.r, s.y, p, s.row, s.row0, index);
        }
        // Fewer than 32 characters remain, so one step of sixteen is enough: 61 characters go as
        // 32, 16 and 13.
        if (p + 16 <= s.to) {
            index = ConvertSixteen<kMode, kFeedsReference>(s.x, s.r, s.y, p, 0xFFFFU, s.row, s.row0,
                                                           index);
            p += 16;
        }
        return ConvertLastFew<kMode, kFeedsReference>(s, p, index);
    }
};

}  // namespace

// Needs a processor with AVX2, and `from` no greater than `to`, as the unsigned difference would
// wrap.
std::size_t ConvertAvx2(ConversionMode mode, const ConversionSpan& span) {
    if (span.to - span.from < 16) {
        return ConvertPlain(mode, span);
    }
    return RunLoop<ThirtyTwo>(mode, span);
}

}  // namespace tavlo
