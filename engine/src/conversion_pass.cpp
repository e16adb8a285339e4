/*
 * Converts a block-wise alignment between the normal form, which spells out the sites, and the
 * point form, where a dot stands for agreement with the block's first line, and collects the
 * normal-form sites in a SiteMatrix in the same sweep. Converter::run() reads the header, then
 * blocks of one line per taxon with a separator between them. Lines after a block's first go
 * through convert(), which uses the widest loop that the processor and the set limit allow. The
 * loops must all give the same text and the same cells. The first refusal ends the run.
 */
#include "conversion_pass.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tavlo {

namespace {

// The characters of a taxon's name at the start of a first-block line.
constexpr std::size_t kNameWidth = 10;

// Empty text counts as blank too.
bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

// The line after a block: up to three characters of anything, or blank.
bool IsSeparator(std::string_view text) { return text.size() <= 3 || IsBlank(text); }

// Line ends are included, so the two header numbers may stand on different lines; readHeader()
// writes them on one.
bool IsHeaderSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A line shorter than the name field is padded: "ab" becomes "ab" and eight spaces, so labels all
// have the same width.
std::string Label(std::string_view firstBlockLine) {
    std::string label(firstBlockLine.substr(0, kNameWidth));
    label.resize(kNameWidth, ' ');
    return label;
}

// Holds what must last from line to line: the block's first line as the reference, the cell where
// the block's sites start, and a line read too early. The reader and both writers are used
// strictly forward, so a line is written before the next one is read.
class Converter {
public:
    Converter(LineReader& in, TextWriter& out, TextWriter& matrixFile, ConversionMode mode,
              SiteMatrix& matrix)
        : in_(in), out_(out), matrixFile_(matrixFile), mode_(mode), matrix_(matrix) {}

    ConversionOutcome run();

private:
    bool readNumber(long long& value);
    bool readHeader(ConversionOutcome& outcome);
    bool readBlock(bool first, ConversionOutcome& outcome);
    bool readSeparator(bool first, ConversionOutcome& outcome);
    void absorbBlankLines(bool first);
    void writeLine(const Line& line) {
        out_.write(line.text);
        if (line.hasLineEnd) {
            out_.lineEnd();
        }
    }
    template <bool kFeedsReference>
    bool convert(const Line& line, std::size_t from, std::size_t taxon, std::size_t& index,
                 std::size_t& column);

    // Returns false so that a caller can record the problem and leave in one statement.
    static bool refuse(ConversionOutcome& outcome, std::size_t line, std::string problem) {
        outcome.line = line;
        outcome.problem = std::move(problem);
        return false;
    }

    LineReader& in_;
    TextWriter& out_;
    TextWriter& matrixFile_;
    ConversionMode mode_;
    SiteMatrix& matrix_;

    std::size_t taxa_ = 0;
    // The first line of the current block, copied, since the block's other lines are compared with
    // it position by position.
    std::string reference_;
    std::size_t referenceLine_ = 0;
    // Sites per taxon collected in the blocks already finished, which is also the cell where the
    // next block's sites begin.
    std::size_t blockStart_ = 0;
    // The furthest cell index that a converted line has reached, handed to reserveSites() when the
    // rows must grow.
    std::size_t highWater_ = 0;
    // The non-blank line that ended a search for blank lines; the next readBlock() takes it as its
    // first line.
    Line pending_;
    std::size_t pendingLine_ = 0;
    bool hasPending_ = false;
};

bool Converter::readNumber(long long& value) {
    while (IsHeaderSpace(in_.peek())) {
        in_.get();
    }
    bool negative = false;
    if (in_.peek() == '+' || in_.peek() == '-') {
        negative = in_.get() == '-';
    }
    if (in_.peek() < '0' || in_.peek() > '9') {
        return false;
    }
    // Giving up above INT_MAX + 1 keeps `v` far from overflow however many digits follow, yet lets
    // 2147483648 through, so that -2147483648 is accepted; with a plus sign or none, the range
    // test at the end turns it down.
    long long v = 0;
    while (in_.peek() >= '0' && in_.peek() <= '9') {
        v = v * 10 + (in_.get() - '0');
        if (v > static_cast<long long>(INT_MAX) + 1) {
            return false;
        }
    }
    value = negative ? -v : v;
    return value >= INT_MIN && value <= INT_MAX;
}

bool Converter::readHeader(ConversionOutcome& outcome) {
    long long taxa = 0;
    long long sites = 0;
    if (!readNumber(taxa) || !readNumber(sites)) {
        return refuse(outcome, in_.lineNumber(),
                      "expected the numbers of taxa and sites at the start of the file");
    }
    if (taxa < 1) {
        return refuse(outcome, in_.lineNumber(),
                      "expected at least one taxon, found " + std::to_string(taxa));
    }
    // Every taxon needs a line of its own in the first block.
    if (in_.sizeHint() > 0 && static_cast<std::size_t>(taxa) > in_.sizeHint()) {
        return refuse(outcome, in_.lineNumber(),
                      "expected a file that can hold " + std::to_string(taxa) +
                          " taxa, found only " + std::to_string(in_.sizeHint()) + " bytes");
    }
    // The numbers are written afresh, so "+5   100" comes out as "5 100"; whatever follows them on
    // the line is copied as read.
    out_.write(std::to_string(taxa) + " " + std::to_string(sites));
    matrixFile_.write(std::to_string(taxa));
    matrixFile_.lineEnd();
    Line rest;
    if (in_.readLine(rest)) {
        writeLine(rest);
    }
    taxa_ = static_cast<std::size_t>(taxa);
    // The header's site count only sizes the matrix; a file cannot hold more
    // sites per taxon than it has bytes per taxon.
    std::size_t expected = sites > 0 ? static_cast<std::size_t>(sites) : 0;
    if (in_.sizeHint() > 0) {
        // With 1000 bytes, 10 taxa and a header that claims 5000 sites, room is made for 1000 / 10
        // + 1 = 101. A size hint of 0 leaves the header's number as it is.
        expected = std::min(expected, in_.sizeHint() / taxa_ + 1);
    }
    matrix_.reset(taxa_, expected);
    return true;
}

// The point form: a character equal to the reference's becomes a dot, unless
// it is a space.
void MarkAgreements(const char* __restrict x, const char* __restrict r, char* __restrict y,
                    std::size_t from, std::size_t to) {
    // Under the reference "ACCT", the line "ACGT" becomes "..G.".
    for (std::size_t p = from; p < to; ++p) {
        y[p] = x[p] == r[p] && x[p] != ' ' ? '.' : x[p];
    }
}

// The normal form: a dot under a reference site takes the reference's site.
void RestoreAgreements(const char* __restrict x, const char* __restrict r, char* __restrict y,
                       std::size_t from, std::size_t to) {
    for (std::size_t p = from; p < to; ++p) {
        // Both tests always run, so that the loop has no branch to vectorise
        // around.
        const bool restore = (x[p] == '.') & IsSiteCharacter(r[p]);
        // Undoes the example of MarkAgreements: "..G." under "ACCT" gives "ACGT" again. A dot over
        // anything but a site stays a dot.
        y[p] = restore ? r[p] : x[p];
    }
}

// Appends the sites among `x[from, to)` to `row` from `index` on and, for
// taxon 2, the reference characters at the same places to `row0`. Stores
// every character and advances only past sites, so the loop has no branch.
template <bool kFeedsReference>
std::size_t CollectPlain(const char* __restrict x, const char* __restrict r, std::size_t from,
                         std::size_t to, char* __restrict row, char* __restrict row0,
                         std::size_t index) {
    // A character that is no site is overwritten by the next store: "AC GT" leaves A, C, G, T and
    // adds 4 to `index`. As `index` grows by at most one a step, the stores stay within one cell
    // per character read.
    for (std::size_t p = from; p < to; ++p) {
        row[index] = x[p];
        if constexpr (kFeedsReference) {
            row0[index] = r[p];
        }
        index += IsSiteCharacter(x[p]) ? 1 : 0;
    }
    return index;
}

// Converts `x[from, to)` into `y` and collects it, one loop after the other.
template <ConversionMode kMode, bool kFeedsReference>
std::size_t ConvertPlain(const char* x, const char* r, char* y, std::size_t from, std::size_t to,
                         char* row, char* row0, std::size_t index) {
    if constexpr (kMode == ConversionMode::NormalToPoint) {
        // The matrix takes the normal form, so collect before the dots.
        MarkAgreements(x, r, y, from, to);
        return CollectPlain<kFeedsReference>(x, r, from, to, row, row0, index);
    } else {
        RestoreAgreements(x, r, y, from, to);
        // Reads `y`, not `x`, so the dots must have been restored by the line before.
        return CollectPlain<kFeedsReference>(y, r, from, to, row, row0, index);
    }
}

#if defined(__x86_64__)
// For every mask of eight bytes, the positions of its set bits in order: the
// byte shuffle that packs the sites of eight characters together.
constexpr std::array<std::uint64_t, 256> kPackShuffles = [] {
    std::array<std::uint64_t, 256> table{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        // A shuffle byte with its top bit set produces a zero byte, so places without a site start
        // as 0x80.
        std::uint64_t shuffle = 0x8080808080808080ULL;
        unsigned out = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if ((mask >> bit & 1U) != 0) {
                shuffle &= ~(std::uint64_t{0xFF} << (8 * out));
                shuffle |= std::uint64_t{bit} << (8 * out);
                ++out;
            }
        }
        // For mask 0x05, bits 0 and 2, the entry is 0x8080808080800200: byte 0 goes first, byte 2
        // second, and the rest become zero.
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
        // All ones where the character equals the reference's and is not a space, the test of
        // MarkAgreements.
        const __m128i same =
            _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, rv));
        out = _mm_or_si128(_mm_and_si128(same, dot), _mm_andnot_si128(same, v));
    } else {
        // A range test in unsigned bytes: after subtracting 45, the codes 45 to 122 become 0 to
        // 77, and lower ones wrap round to large values. 'A' gives 20 and passes; a space gives
        // 243 and fails. It must accept the same characters as IsSiteCharacter, or the wide and
        // plain loops would collect different sites.
        const __m128i rt = _mm_sub_epi8(rv, _mm_set1_epi8(45));
        const __m128i referenceSite = _mm_cmpeq_epi8(_mm_min_epu8(rt, _mm_set1_epi8(77)), rt);
        const __m128i restore = _mm_and_si128(_mm_cmpeq_epi8(v, dot), referenceSite);
        out = _mm_or_si128(_mm_and_si128(restore, rv), _mm_andnot_si128(restore, v));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y + p), out);
    // The matrix takes the normal form: the line as read when dots are made,
    // the restored line when they are undone.
    const __m128i collected = kMode == ConversionMode::NormalToPoint ? v : out;
    const __m128i t = _mm_sub_epi8(collected, _mm_set1_epi8(45));
    const __m128i site = _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(77)), t);
    // `keep` drops characters that an earlier step has already collected, though their converted
    // text is stored again.
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(site)) & keep;
    // Table entries count from 0 within their eight characters, so the upper half gets 8 added. An
    // 0x80 turns into 0x88, whose top bit still makes a zero.
    const __m128i shuffle =
        _mm_add_epi8(_mm_set_epi64x(static_cast<long long>(kPackShuffles[mask >> 8]),
                                    static_cast<long long>(kPackShuffles[mask & 0xFFU])),
                     _mm_set_epi64x(0x0808080808080808LL, 0));
    const auto low = static_cast<std::size_t>(_mm_popcnt_u32(mask & 0xFFU));
    const __m128i packed = _mm_shuffle_epi8(collected, shuffle);
    // The lower group must be stored first: its eight bytes run past its sites, and the second
    // store covers that excess. With 5 sites in the lower group, the second store starts at index
    // + 5.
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

// The characters of [p, to) left after the wide steps, fewer than sixteen: a
// final sixteen that overlaps the ones before and collects only the new
// ones, when the rows have the room; `rowEnd` is the cells a row has.
template <ConversionMode kMode, bool kFeedsReference>
[[gnu::target("ssse3,popcnt"), gnu::always_inline]] inline std::size_t ConvertLastFew(
    const char* __restrict x, const char* __restrict r, char* __restrict y, std::size_t p,
    std::size_t to, char* __restrict row, char* __restrict row0, std::size_t index,
    std::size_t rowEnd) {
    if (p == to) {
        return index;
    }
    // The two stores can reach sixteen cells past `index`, even for a few characters, so near the
    // end of the row the plain loop takes over.
    if (index + 16 > rowEnd) {
        return ConvertPlain<kMode, kFeedsReference>(x, r, y, p, to, row, row0, index);
    }
    // With 20 characters from 0, p is 16 and last is 4, so the mask is 0xF000 and only characters
    // 16 to 19 are collected. Characters 4 to 15 are converted again to the same text. The whole
    // range must hold at least sixteen characters, or `last` would fall before its start.
    const std::size_t last = to - 16;
    return ConvertSixteen<kMode, kFeedsReference>(x, r, y, last, 0xFFFFU << (p - last) & 0xFFFFU,
                                                  row, row0, index);
}

// The same in one sweep, sixteen characters at a time, for at least sixteen
// characters.
template <ConversionMode kMode, bool kFeedsReference>
[[gnu::target("ssse3,popcnt")]] std::size_t ConvertPacked(const char* __restrict x,
                                                          const char* __restrict r,
                                                          char* __restrict y, std::size_t from,
                                                          std::size_t to, char* __restrict row,
                                                          char* __restrict row0, std::size_t index,
                                                          std::size_t rowEnd) {
    std::size_t p = from;
    // No room test is needed here: `index` has grown by at most one per character, and convert()
    // asks for a cell for each character of the line, so sixteen are left while sixteen characters
    // are.
    for (; p + 16 <= to; p += 16) {
        index = ConvertSixteen<kMode, kFeedsReference>(x, r, y, p, 0xFFFFU, row, row0, index);
    }
    return ConvertLastFew<kMode, kFeedsReference>(x, r, y, p, to, row, row0, index, rowEnd);
}

// Stores the sites of `packed`, two lanes of two groups of eight characters
// each packed to the front of its group, one after the other from `index`.
// `before` holds the sites before each group but the first.
[[gnu::target("avx2"), gnu::always_inline]] inline void StoreGroups(char* __restrict row,
                                                                    std::size_t index,
                                                                    __m256i packed,
                                                                    const std::size_t* before) {
    // The stores go from the first group to the last, because each writes eight bytes and its
    // excess lies where the next group belongs. The casts to double serve only to store the upper
    // half of a register.
    const __m128i low = _mm256_castsi256_si128(packed);
    const __m128i high = _mm256_extracti128_si256(packed, 1);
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
        // The same tests as in ConvertSixteen; AVX2 has a byte blend, which replaces the and/or
        // selection there.
        const __m256i same = _mm256_andnot_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(' ')),
                                                 _mm256_cmpeq_epi8(v, rv));
        out = _mm256_blendv_epi8(v, dot, same);
    } else {
        const __m256i rt = _mm256_sub_epi8(rv, _mm256_set1_epi8(45));
        const __m256i referenceSite =
            _mm256_cmpeq_epi8(_mm256_min_epu8(rt, _mm256_set1_epi8(77)), rt);
        const __m256i restore = _mm256_and_si256(_mm256_cmpeq_epi8(v, dot), referenceSite);
        out = _mm256_blendv_epi8(v, rv, restore);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y + p), out);
    const __m256i collected = kMode == ConversionMode::NormalToPoint ? v : out;
    const __m256i t = _mm256_sub_epi8(collected, _mm256_set1_epi8(45));
    const __m256i site = _mm256_cmpeq_epi8(_mm256_min_epu8(t, _mm256_set1_epi8(77)), t);
    const auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(site));
    // The AVX2 byte shuffle works within each half of sixteen bytes, so indices start from 0 in
    // both halves and only the upper group of each half gets 8 added. The arguments run from the
    // highest group to the lowest.
    const __m256i shuffle =
        _mm256_add_epi8(_mm256_set_epi64x(static_cast<long long>(kPackShuffles[mask >> 24]),
                                          static_cast<long long>(kPackShuffles[mask >> 16 & 0xFFU]),
                                          static_cast<long long>(kPackShuffles[mask >> 8 & 0xFFU]),
                                          static_cast<long long>(kPackShuffles[mask & 0xFFU])),
                        _mm256_set_epi64x(0x0808080808080808LL, 0, 0x0808080808080808LL, 0));
    // Running totals: groups with 8, 3, 0 and 5 sites give 8, 11 and 11, and the returned index
    // grows by 16.
    const std::size_t before[3] = {static_cast<std::size_t>(_mm_popcnt_u32(mask & 0xFFU)),
                                   static_cast<std::size_t>(_mm_popcnt_u32(mask & 0xFFFFU)),
                                   static_cast<std::size_t>(_mm_popcnt_u32(mask & 0xFFFFFFU))};
    StoreGroups(row, index, _mm256_shuffle_epi8(collected, shuffle), before);
    if constexpr (kFeedsReference) {
        StoreGroups(row0, index, _mm256_shuffle_epi8(rv, shuffle), before);
    }
    return index + static_cast<std::size_t>(_mm_popcnt_u32(mask));
}

// ConvertPacked thirty-two characters at a time.
template <ConversionMode kMode, bool kFeedsReference>
[[gnu::target("avx2,popcnt")]] std::size_t ConvertPackedAvx2(
    const char* __restrict x, const char* __restrict r, char* __restrict y, std::size_t from,
    std::size_t to, char* __restrict row, char* __restrict row0, std::size_t index,
    std::size_t rowEnd) {
    std::size_t p = from;
    for (; p + 32 <= to; p += 32) {
        index = ConvertThirtyTwo<kMode, kFeedsReference>(x, r, y, p, row, row0, index);
    }
    // Up to 31 characters are left. Of 60, the loop takes 32, this step 16, and ConvertLastFew the
    // last 12 with a step that starts at 44.
    if (p + 16 <= to) {
        index = ConvertSixteen<kMode, kFeedsReference>(x, r, y, p, 0xFFFFU, row, row0, index);
        p += 16;
    }
    return ConvertLastFew<kMode, kFeedsReference>(x, r, y, p, to, row, row0, index, rowEnd);
}

// The sixteen-wide loop needs both SSSE3 and POPCNT, and the wider one AVX2 on top, since it
// finishes its ranges with sixteen-wide steps.
ConversionLoops Available() {
    if (!__builtin_cpu_supports("ssse3") || !__builtin_cpu_supports("popcnt")) {
        return ConversionLoops::Plain;
    }
    return __builtin_cpu_supports("avx2") ? ConversionLoops::ThirtyTwo : ConversionLoops::Sixteen;
}
#else
ConversionLoops Available() { return ConversionLoops::Plain; }
#endif

// The starting value is the widest choice, so nothing is held back until LimitConversionLoops()
// assigns through this reference.
ConversionLoops& WidestAllowed() {
    static ConversionLoops widest = ConversionLoops::ThirtyTwo;
    return widest;
}

// The processor is asked once, the limit at each call. std::min needs the enumerators to be
// ordered from the narrowest loop to the widest.
ConversionLoops Loops() {
    static const ConversionLoops available = Available();
    return std::min(available, WidestAllowed());
}

template <ConversionMode kMode, bool kFeedsReference>
std::size_t ConvertRange(const char* x, const char* r, char* y, std::size_t from, std::size_t to,
                         char* row, char* row0, std::size_t index, std::size_t rowEnd) {
#if defined(__x86_64__)
    // The wide loops end with a step that reaches back sixteen characters from `to`, so shorter
    // ranges take the plain loop. `from` must not exceed `to`, as the difference is unsigned;
    // convert() returns early in that case.
    if (to - from >= 16) {
        switch (Loops()) {
            case ConversionLoops::ThirtyTwo:
                return ConvertPackedAvx2<kMode, kFeedsReference>(x, r, y, from, to, row, row0,
                                                                 index, rowEnd);
            case ConversionLoops::Sixteen:
                return ConvertPacked<kMode, kFeedsReference>(x, r, y, from, to, row, row0, index,
                                                             rowEnd);
            case ConversionLoops::Plain:
                break;
        }
    }
#else
    (void)rowEnd;
#endif
    return ConvertPlain<kMode, kFeedsReference>(x, r, y, from, to, row, row0, index);
}

// Writes the converted line to `out_` and its sites to the taxon's row. `index` comes in as the
// block's first cell and leaves just past the last site stored. On false, `column` is the place,
// counted from 1, of a site that has no reference character above it, and nothing of the line has
// been written.
template <bool kFeedsReference>
bool Converter::convert(const Line& line, std::size_t from, std::size_t taxon, std::size_t& index,
                        std::size_t& column) {
    const std::string_view x = line.text;
    const std::size_t length = x.size();
    const std::size_t common = std::min(length, reference_.size());
    // Blanks and other non-sites may run past the reference line. Starting no earlier than `from`
    // keeps the characters of a name out of the test.
    for (std::size_t p = std::max(from, common); p < length; ++p) {
        if (IsSiteCharacter(x[p])) {
            column = p + 1;
            return false;
        }
    }
    // Only the characters that the conversion does not write are copied:
    // the name, and whatever lies past the reference line.
    char* y = out_.extend(length + (line.hasLineEnd ? kLineEnd.size() : 0));
    if (line.hasLineEnd) {
        std::memcpy(y + length, kLineEnd.data(), kLineEnd.size());
    }
    // Nothing lies under the reference, so the line is copied whole and `index` stays put: it
    // counts as having no sites in this block.
    if (from >= common) {
        std::memcpy(y, x.data(), length);
        return true;
    }
    if (from == kNameWidth) {
        std::memcpy(y, x.data(), kNameWidth);
    }
    if (length > common) {
        std::memcpy(y + common, x.data() + common, length - common);
    }
    // Room for the case that each remaining character is a site. The row pointers and `rowEnd` are
    // taken after this, so that they hold for the matrix as it is once grown.
    if (index + (length - from) > matrix_.stride()) {
        matrix_.reserveSites(index + (length - from), highWater_);
    }
    char* row = matrix_.row(taxon);
    char* row0 = matrix_.row(0);
    const std::size_t rowEnd = matrix_.stride();
    // The mode is settled here once per line and becomes a template argument, so the loops do not
    // test it per character.
    index = mode_ == ConversionMode::NormalToPoint
                ? ConvertRange<ConversionMode::NormalToPoint, kFeedsReference>(
                      x.data(), reference_.data(), y, from, common, row, row0, index, rowEnd)
                : ConvertRange<ConversionMode::PointToNormal, kFeedsReference>(
                      x.data(), reference_.data(), y, from, common, row, row0, index, rowEnd);
    highWater_ = std::max(highWater_, index);
    return true;
}

// The first line is written unchanged and becomes the reference; the other taxa follow in the
// order of the matrix rows. In the first block the lines also give the labels, so labels[i]
// belongs to row i.
bool Converter::readBlock(bool first, ConversionOutcome& outcome) {
    Line line;
    referenceLine_ = in_.lineNumber();
    if (hasPending_) {
        line = pending_;
        hasPending_ = false;
        referenceLine_ = pendingLine_;
    } else if (!in_.readLine(line)) {
        if (first) {
            return refuse(outcome, referenceLine_,
                          "expected the first line of the first block, found the end of the file");
        }
        // The end of the file where a later block would begin is a normal end, not a problem.
        return true;
    }
    reference_.assign(line.text);
    writeLine(line);
    if (first) {
        matrix_.labels.push_back(Label(line.text));
    } else if (line.text.size() + (line.hasLineEnd ? 1 : 0) <= 1) {
        // An empty line, or a single character at the end of the file, is no block: no taxon lines
        // are read and blockStart_ stays as it was.
        return true;
    }
    const std::size_t from = first ? kNameWidth : 0;
    const std::size_t start = first ? 0 : blockStart_;
    std::size_t taxon2Reached = start;
    for (std::size_t taxon = 1; taxon < taxa_; ++taxon) {
        // Asked before the read, so that a refusal names the line it is about.
        const std::size_t lineNumber = in_.lineNumber();
        if (!in_.readLine(line)) {
            return refuse(outcome, lineNumber,
                          "expected the line of taxon " + std::to_string(taxon + 1) + " of " +
                              std::to_string(taxa_) + " in the block that starts on line " +
                              std::to_string(referenceLine_) + ", found the end of the file");
        }
        if (first) {
            matrix_.labels.push_back(Label(line.text));
        }
        std::size_t index = start;
        std::size_t column = 0;
        // Taxon 2's line also fills row 0: the reference's cells are taken at the places where
        // taxon 2 has sites.
        const bool converted = taxon == 1 ? convert<true>(line, from, taxon, index, column)
                                          : convert<false>(line, from, taxon, index, column);
        if (!converted) {
            return refuse(outcome, lineNumber,
                          "expected no site character past the end of the block's first line "
                          "(line " +
                              std::to_string(referenceLine_) + "), found one at column " +
                              std::to_string(column));
        }
        out_.commit();
        if (taxon == 1) {
            // Taxon 2 sets the count for the block. With start 60 and taxon 2 at 120, a later
            // taxon that reaches 119 is refused with 60 sites expected and 59 found. Without this,
            // its cells in the next block would not follow on from its last one.
            taxon2Reached = index;
        } else if (index != taxon2Reached) {
            return refuse(outcome, lineNumber,
                          "expected " + std::to_string(taxon2Reached - start) +
                              " sites for taxon " + std::to_string(taxon + 1) +
                              " in this block as for taxon 2, found " +
                              std::to_string(index - start));
        }
    }
    // With one taxon no line is converted, so the site count stays 0.
    if (taxa_ > 1) {
        blockStart_ = taxon2Reached;
    }
    return true;
}

// Takes any further blank lines after a separator. After the first block they are copied as read;
// after later ones only their line ends are written, so "  " becomes an empty line.
void Converter::absorbBlankLines(bool first) {
    Line line;
    for (;;) {
        const std::size_t lineNumber = in_.lineNumber();
        if (in_.ranIntoEnd() || !in_.readLine(line)) {
            return;
        }
        if (!IsBlank(line.text)) {
            pending_ = line;
            pendingLine_ = lineNumber;
            hasPending_ = true;
            return;
        }
        if (first) {
            writeLine(line);
        } else if (line.hasLineEnd) {
            out_.lineEnd();
        }
    }
}

// A missing separator at the end of the file is accepted. After a later block, its up to three
// characters are dropped and just the line end is kept.
bool Converter::readSeparator(bool first, ConversionOutcome& outcome) {
    const std::size_t lineNumber = in_.lineNumber();
    Line line;
    if (!in_.readLine(line)) {
        return true;
    }
    if (!IsSeparator(line.text)) {
        return refuse(outcome, lineNumber,
                      "expected an empty line after the block that starts on line " +
                          std::to_string(referenceLine_));
    }
    if (first) {
        writeLine(line);
    } else if (line.hasLineEnd) {
        out_.lineEnd();
    }
    absorbBlankLines(first);
    return true;
}

ConversionOutcome Converter::run() {
    ConversionOutcome outcome;
    if (!readHeader(outcome) || !readBlock(true, outcome) || !readSeparator(true, outcome)) {
        return outcome;
    }
    // A pending line still has to be converted even if the reader has reached its end, so it is
    // tested as well.
    while (hasPending_ || !in_.ranIntoEnd()) {
        if (!readBlock(false, outcome)) {
            return outcome;
        }
        // The last block needs no separator after it.
        if (in_.ranIntoEnd()) {
            break;
        }
        if (!readSeparator(false, outcome)) {
            return outcome;
        }
    }
    outcome.ok = true;
    outcome.siteCount = blockStart_;
    return outcome;
}

}  // namespace

// Can only narrow the choice: Loops() takes the lesser of this and what the processor supports.
void LimitConversionLoops(ConversionLoops widest) { WidestAllowed() = widest; }

ConversionOutcome ConversionPass(LineReader& in, TextWriter& out, TextWriter& matrixFile,
                                 ConversionMode mode, SiteMatrix& matrix) {
    Converter converter(in, out, matrixFile, mode, matrix);
    ConversionOutcome outcome = converter.run();
    if (outcome.ok) {
        // The site count is set on success alone. After a refusal, the lines before the refused
        // one have already gone to the writers, and the matrix keeps the cells and labels
        // collected so far.
        matrix.setSiteCount(outcome.siteCount);
    }
    return outcome;
}

}  // namespace tavlo
