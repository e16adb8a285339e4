// The SSSE3 steps of the conversion, shared by its SSSE3 and AVX2 loops.
#pragma once

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "convert/conversion_kernels.h"

namespace tavlo {

// The span of the site characters as a byte for the byte loops.
inline constexpr char kSiteSpan = static_cast<char>(kSiteCharacterSpan);

// For every mask of eight bytes, the positions of its set bits in order: the
// byte shuffle that packs the sites of eight characters together.
inline constexpr std::array<std::uint64_t, 256> kPackShuffles = [] {
    std::array<std::uint64_t, 256> table{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        std::uint64_t shuffle = 0x8080808080808080ULL;
        unsigned out = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if ((mask >> bit & 1U) != 0) {
                shuffle &= ~(std::uint64_t{0xFF} << (8 * out));
                shuffle |= std::uint64_t{bit} << (8 * out);
                ++out;
            }
        }
        table[mask] = shuffle;
    }
    return table;
}();

// Converts and collects the sixteen characters at `p`, of which those set in
// `keep` are collected. Every row store writes eight bytes, of which only the
// sites count, so a row needs room for sixteen cells past `index`.
template <ConversionMode kMode, bool kFeedsReference>
[[gnu::target("ssse3,popcnt"), gnu::always_inline]] inline std::size_t ConvertSixteen(
    const char* __restrict x, const char* __restrict r, char* __restrict y, std::size_t p,
    unsigned keep, char* __restrict row, char* __restrict row0, std::size_t index) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + p));
    const __m128i rv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + p));
    const __m128i dot = _mm_set1_epi8('.');
    __m128i out;
    if constexpr (kMode == ConversionMode::NormalToPoint) {
        const __m128i same =
            _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, rv));
        out = _mm_or_si128(_mm_and_si128(same, dot), _mm_andnot_si128(same, v));
    } else {
        const __m128i rt = _mm_sub_epi8(rv, _mm_set1_epi8(kFirstSiteCharacter));
        const __m128i referenceSite =
            _mm_cmpeq_epi8(_mm_min_epu8(rt, _mm_set1_epi8(kSiteSpan)), rt);
        const __m128i restore = _mm_and_si128(_mm_cmpeq_epi8(v, dot), referenceSite);
        out = _mm_or_si128(_mm_and_si128(restore, rv), _mm_andnot_si128(restore, v));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y + p), out);
    // The matrix takes the normal form: the line as read when dots are made,
    // the restored line when they are undone.
    const __m128i collected = kMode == ConversionMode::NormalToPoint ? v : out;
    const __m128i t = _mm_sub_epi8(collected, _mm_set1_epi8(kFirstSiteCharacter));
    const __m128i site = _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(kSiteSpan)), t);
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(site)) & keep;
    const __m128i shuffle =
        _mm_add_epi8(_mm_set_epi64x(static_cast<long long>(kPackShuffles[mask >> 8]),
                                    static_cast<long long>(kPackShuffles[mask & 0xFFU])),
                     _mm_set_epi64x(0x0808080808080808LL, 0));
    const auto low = static_cast<std::size_t>(_mm_popcnt_u32(mask & 0xFFU));
    const __m128i packed = _mm_shuffle_epi8(collected, shuffle);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row + index), packed);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row + index + low),
                     _mm_unpackhi_epi64(packed, packed));
    if constexpr (kFeedsReference) {
        const __m128i rpacked = _mm_shuffle_epi8(rv, shuffle);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row0 + index), rpacked);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row0 + index + low),
                         _mm_unpackhi_epi64(rpacked, rpacked));
    }
    return index + static_cast<std::size_t>(_mm_popcnt_u32(mask));
}

// The characters of [p, span.to) left after the wide steps, fewer than
// sixteen of a span of at least sixteen: a final sixteen that overlaps the
// ones before and collects only the new ones, when the rows have the room.
template <ConversionMode kMode, bool kFeedsReference>
[[gnu::target("ssse3,popcnt"), gnu::always_inline]] inline std::size_t ConvertLastFew(
    const ConversionSpan& span, std::size_t p, std::size_t index) {
    if (p == span.to) {
        return index;
    }
    if (index + 16 > span.rowEnd) {
        ConversionSpan rest = span;
        rest.from = p;
        rest.index = index;
        return ConvertPlain(kMode, rest);
    }
    const std::size_t last = span.to - 16;
    return ConvertSixteen<kMode, kFeedsReference>(
        span.x, span.r, span.y, last, 0xFFFFU << (p - last) & 0xFFFFU, span.row, span.row0, index);
}

// Calls Loop<kMode, kFeedsReference>::Run(span) for the span's mode and row.
template <template <ConversionMode, bool> class Loop>
std::size_t RunLoop(ConversionMode mode, const ConversionSpan& span) {
    constexpr ConversionMode kToPoint = ConversionMode::NormalToPoint;
    constexpr ConversionMode kToNormal = ConversionMode::PointToNormal;
    if (mode == kToPoint) {
        return span.row0 != nullptr ? Loop<kToPoint, true>::Run(span)
                                    : Loop<kToPoint, false>::Run(span);
    }
    return span.row0 != nullptr ? Loop<kToNormal, true>::Run(span)
                                : Loop<kToNormal, false>::Run(span);
}

}  // namespace tavlo
