// The site rules of a run: letters folded to one case, the sites a pair
// leaves out and the distance model, applied to the collected sites before
// their pairs are counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/site_matrix.h"
#include "count/bit_planes_kernels.h"
#include "tavlo/tavlo.h"

namespace tavlo {

// The one byte that every ambiguous character becomes under
// SiteDrop::Ambiguous.
inline constexpr char kAmbiguousMark = '?';

// True when a cell holds a letter that no nucleotide code uses (E, F, I, J,
// L, O, P, Q or Z, in either case).
bool ReadsAsProtein(const SiteMatrix& matrix, unsigned threads);
// The same for the bytes found in use.
bool HoldsProteinLetter(const ByteSet& used);
// The bytes that the cells of `matrix` hold.
ByteSet BytesInMatrix(const SiteMatrix& matrix, unsigned threads);
// True when any of `used` is a small letter.
bool HoldsSmallLetter(const ByteSet& used);

// True for the rules of a run that asks for none: bytes compared as they
// are, common gaps left out, the p-distance.
bool IsDefault(const SiteRules& rules);

// Why the rules cannot run on this input with these settings, or an empty
// text when they can.
std::string SiteRulesProblem(const SiteRules& rules, const ProcessSettings& settings, bool protein);

// The statistics file's first line under the rules; the default rule keeps
// the text it always had.
std::string StatisticsTitle(const SiteRules& rules);

// The matrix as the rules left it, and what its counts need besides.
struct RuledSites {
    SiteRules rules;
    // Under AnyGap and NonAcgt every dropped cell is '-'; this holds the
    // dropped cells of every row. Empty under the other rules.
    std::vector<std::uint64_t> dropped;
    // Under Ambiguous: every cell read as '-' where it is ambiguous and as
    // 'A' elsewhere, so that its counts are the ambiguous sites of each pair.
    std::optional<CodeTable> ambiguous;
    // Under None: every pair compares every site, common gaps included.
    bool everySite = false;
    // Under K2p: every purine read as 'A' and every pyrimidine as 'C', so
    // that a pair's differences read so are the ones that are no transition.
    std::optional<CodeTable> classes;
    // The input held small letters before the rules recoded it.
    bool smallLetters = false;
    // Complete deletion took the sites that some pair drops out of the
    // matrix, this many.
    bool completeDeletion = false;
    std::size_t sitesDeleted = 0;
};

// The statistics file's first line for the rules as applied.
std::string StatisticsTitle(const RuledSites& ruled);

// The byte that every cell becomes under the rules' case and drop rule. The
// nucleotide models fold case as --ignore-case does, and wherever letters
// are read as nucleotides (the models, NonAcgt and Ambiguous on DNA) U
// becomes T.
CodeTable SiteCode(const SiteRules& rules, bool protein);

// Folds and recodes the cells of `matrix` in place, as the rules ask, on up
// to `threads` threads. The default rules leave it as it is.
RuledSites ApplySiteRules(SiteMatrix& matrix, const SiteRules& rules, bool protein,
                          unsigned threads);

}  // namespace tavlo
