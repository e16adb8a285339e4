/*
 * Turns a run's site rules into a byte table and recodes the matrix with it before pairs are
 * counted. SiteCode builds the table, and ApplySiteRules runs every cell through it in place,
 * returning a RuledSites with the gap tallies and extra tables that RuledPairCounter needs to
 * correct its counts. The scan for bytes in use tells protein from nucleotides and has to see the
 * cells before recoding, which can turn telling letters into '-' or '?'. SiteRulesProblem refuses
 * combinations that make no sense, and the title functions word the rules for the statistics file.
 */
#include "count/site_rules.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/parallel_for.h"
#include "count/bit_planes.h"
#include "count/bit_planes_kernels.h"

namespace tavlo {

namespace {

constexpr std::size_t kRowsPerChunk = 16;

// Each chunk of rows marks its bytes in a set of its own, so the threads share no flags; the sets
// are merged once all chunks are done.
ByteSet BytesInUse(const SiteMatrix& matrix, unsigned threads) {
    const ScanFunction scan = PickPlaneKernels(kWidestTier).scan;
    const std::size_t rows = matrix.rows();
    // Rounded up so that a short last chunk gets a set too: 33 rows make 3 chunks, and the last
    // one covers row 32 alone.
    std::vector<ByteSet> seen((rows + kRowsPerChunk - 1) / kRowsPerChunk, ByteSet{});
    ParallelFor(threads, seen.size(), [&](std::size_t chunk) {
        scan(matrix, chunk * kRowsPerChunk, std::min(rows, (chunk + 1) * kRowsPerChunk),
             seen[chunk]);
    });
    ByteSet all{};
    for (const ByteSet& part : seen) {
        for (std::size_t b = 0; b < all.size(); ++b) {
            all[b] = all[b] || part[b];
        }
    }
    return all;
}

bool IsNucleotide(std::uint8_t b) {
    return b == 'A' || b == 'C' || b == 'G' || b == 'T' || b == 'U';
}

// Knows capitals only, so a small letter counts as ambiguous only if it was folded first. N is an
// amino acid in protein, hence the exception.
bool IsAmbiguous(std::uint8_t b, bool protein) {
    return std::string_view("BJZX?*").find(static_cast<char>(b)) != std::string_view::npos ||
           (!protein && b == 'N');
}

// The nucleotide models read letters as nucleotides, whatever their case;
// the p-distance compares bytes unless told to ignore case.
bool FoldsCase(const SiteRules& rules) {
    return rules.ignoreCase || rules.model != DistanceModel::P;
}

// Where letters are read as nucleotides, U is the T of RNA.
bool ReadsNucleotides(const SiteRules& rules, bool protein) {
    return !protein && (rules.model != DistanceModel::P || rules.drop == SiteDrop::NonAcgt ||
                        rules.drop == SiteDrop::Ambiguous);
}

CodeTable Unchanged() {
    CodeTable same{};
    for (std::size_t b = 0; b < same.size(); ++b) {
        same[b] = static_cast<std::uint8_t>(b);
    }
    return same;
}

}  // namespace

ByteSet BytesInMatrix(const SiteMatrix& matrix, unsigned threads) {
    const bool small = matrix.rows() * matrix.siteCount() < BitPlanes::kParallelCells;
    return BytesInUse(matrix, small ? 1 : ResolveThreads(threads));
}

bool ReadsAsProtein(const SiteMatrix& matrix, unsigned threads) {
    return HoldsProteinLetter(BytesInMatrix(matrix, threads));
}

bool HoldsSmallLetter(const ByteSet& used) {
    for (std::size_t b = 'a'; b <= 'z'; ++b) {
        if (used[b]) {
            return true;
        }
    }
    return false;
}

bool HoldsProteinLetter(const ByteSet& used) {
    for (const char letter : std::string_view("EFIJLOPQZ")) {
        const auto upper = static_cast<std::uint8_t>(letter);
        if (used[upper] || used[upper + ('a' - 'A')]) {
            return true;
        }
    }
    return false;
}

// DistancePass relies on this to skip its check for pairs without a compared site, so a new rule
// that drops sites must make it false.
bool IsDefault(const SiteRules& rules) {
    return !rules.ignoreCase && rules.drop == SiteDrop::BothGaps && rules.model == DistanceModel::P;
}

std::string SiteRulesProblem(const SiteRules& rules, const ProcessSettings& settings,
                             bool protein) {
    const bool corrected = rules.model != DistanceModel::P;
    if (corrected && settings.asSimilarity) {
        return "similarities are written for the p-distance only, not for a corrected distance";
    }
    // The remaining refusals concern protein input only.
    if (!protein) {
        return {};
    }
    if (rules.drop == SiteDrop::NonAcgt) {
        return "the alignment reads as protein (it holds E, F, I, J, L, O, P, Q or Z), so no site "
               "can be dropped for holding other than A, C, G, T or U";
    }
    if (corrected) {
        return "the alignment reads as protein (it holds E, F, I, J, L, O, P, Q or Z), and the "
               "Jukes-Cantor and Kimura distances are for nucleotides";
    }
    return {};
}

std::string SiteRulesText(const SiteRules& rules) {
    std::string text;
    switch (rules.drop) {
        case SiteDrop::BothGaps:
            text = "common gaps removed";
            break;
        case SiteDrop::AnyGap:
            text = "sites with a gap in either taxon removed";
            break;
        case SiteDrop::NonAcgt:
            text = "sites with other than A, C, G, T or U in either taxon removed";
            break;
        case SiteDrop::Ambiguous:
            text = "common gaps and sites with an ambiguous character in either taxon removed";
            break;
        case SiteDrop::None:
            text = "every site compared, common gaps included";
            break;
    }
    // Asks FoldsCase rather than ignoreCase, because a corrected model folds case even when the
    // option is off.
    if (FoldsCase(rules)) {
        text += "; case ignored";
    }
    return text;
}

std::string StatisticsTitle(const SiteRules& rules) {
    return "Number of differences / number of sites compared (" + SiteRulesText(rules) + "!)";
}

std::string StatisticsTitle(const RuledSites& ruled) {
    std::string title = StatisticsTitle(ruled.rules);
    if (ruled.completeDeletion) {
        // Inserts before the closing "!)", so the title must keep ending in exactly those two
        // characters.
        title.insert(title.size() - 2,
                     "; complete deletion: " + std::to_string(ruled.sitesDeleted) +
                         " sites left out of every pair");
    }
    return title;
}

CodeTable SiteCode(const SiteRules& rules, bool protein) {
    CodeTable code{};
    const bool fold = FoldsCase(rules);
    const bool nucleotides = ReadsNucleotides(rules, protein);
    for (std::size_t b = 0; b < code.size(); ++b) {
        auto c = static_cast<std::uint8_t>(b);
        // Folding comes first because the tests below look for capitals: under K2p on nucleotides,
        // 'u' becomes 'U' here and then 'T'.
        if (fold && c >= 'a' && c <= 'z') {
            c = static_cast<std::uint8_t>(c - ('a' - 'A'));
        }
        if (nucleotides && (c == 'U' || c == 'u')) {
            c = static_cast<std::uint8_t>(c == 'U' ? 'T' : 't');
        }
        if (rules.drop == SiteDrop::NonAcgt && !IsNucleotide(c)) {
            c = '-';
        }
        if (rules.drop == SiteDrop::Ambiguous && IsAmbiguous(c, protein)) {
            c = static_cast<std::uint8_t>(kAmbiguousMark);
        }
        code[b] = c;
    }
    return code;
}

// Small letters and protein letters must be looked for before this call, as recoding can erase
// them. The fields smallLetters, completeDeletion and sitesDeleted keep their defaults here.
RuledSites ApplySiteRules(SiteMatrix& matrix, const SiteRules& rules, bool protein,
                          unsigned threads) {
    RuledSites out;
    out.rules = rules;
    const std::size_t sites = matrix.siteCount();
    // Below this many cells, starting threads costs more than it saves.
    threads = matrix.rows() * sites < BitPlanes::kParallelCells ? 1 : ResolveThreads(threads);
    const CodeTable code = SiteCode(rules, protein);
    bool identity = true;
    for (std::size_t b = 0; b < code.size(); ++b) {
        identity = identity && code[b] == b;
    }
    const bool countDropped = rules.drop == SiteDrop::AnyGap || rules.drop == SiteDrop::NonAcgt;
    if (countDropped) {
        out.dropped.assign(matrix.rows(), 0);
    }
    // AnyGap without folding leaves the table unchanged, yet the pass must still run to count each
    // row's gaps.
    if (!identity || countDropped) {
        ParallelFor(threads, matrix.rows(), [&](std::size_t r) {
            char* cells = matrix.row(r);
            std::uint64_t gaps = 0;
            for (std::size_t i = 0; i < sites; ++i) {
                const auto c = static_cast<char>(code[static_cast<std::uint8_t>(cells[i])]);
                cells[i] = c;
                // Counts after recoding, so original gaps and newly dropped cells both enter:
                // under NonAcgt, "AN-G" becomes "A--G" and adds 2.
                gaps += c == '-' ? 1 : 0;
            }
            if (countDropped) {
                out.dropped[r] = gaps;
            }
        });
    }
    out.everySite = rules.drop == SiteDrop::None;
    if (rules.drop == SiteDrop::Ambiguous) {
        // Real gaps read as 'A' here, so only ambiguous cells stand out. '?' against 'G' reads as
        // '-' against 'A', a difference; '?' against '?' is a common gap, which applyRules finds
        // as siteCount minus compared.
        CodeTable marks{};
        marks.fill('A');
        marks[static_cast<std::uint8_t>(kAmbiguousMark)] = '-';
        out.ambiguous = marks;
    }
    // A against G differs in the main count but not by class, so it is a transition; A against C
    // differs in both. With 5 differences, 2 of them by class, applyRules gets 3 transitions.
    if (rules.model == DistanceModel::K2p) {
        // No other byte becomes 'A' or 'C', so only the two classes merge.
        CodeTable byClass = Unchanged();
        byClass['G'] = 'A';
        byClass['T'] = byClass['U'] = 'C';
        out.classes = byClass;
    }
    return out;
}

}  // namespace tavlo
