/*
 * Carries out the site rules by rewriting cells, so that a site to be left out shows as '-' or as
 * the ambiguity mark. ApplySiteRules builds one table of 256 codes, runs the caller's matrix
 * through it in place, and then derives up to two further matrices from the rewritten cells.
 * ReadsAsProtein has to look at the matrix before that, since the rewriting can erase the very
 * letters it searches for. SiteRulesProblem checks the combination of rules without touching any
 * cell.
 */
#include "site_rules.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "bit_planes_kernels.h"
#include "parallel_for.h"

namespace tavlo {

namespace {

// Rows scanned as one task. 40 rows make 3 chunks, the last holding 8 rows.
constexpr std::size_t kRowsPerChunk = 16;

ByteSet BytesInUse(const SiteMatrix& matrix, unsigned threads) {
    const std::size_t rows = matrix.rows();
    // Each chunk marks a set of its own, so the threads share nothing while scanning; the sets are
    // joined afterwards.
    std::vector<ByteSet> seen((rows + kRowsPerChunk - 1) / kRowsPerChunk, ByteSet{});
    ParallelFor(threads, seen.size(), [&](std::size_t chunk) {
        ScanPlain(matrix, chunk * kRowsPerChunk, std::min(rows, (chunk + 1) * kRowsPerChunk),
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

// Upper case only: unless case is ignored, 'a' is not a nucleotide here and is dropped under
// NonAcgt.
bool IsNucleotide(std::uint8_t b) {
    return b == 'A' || b == 'C' || b == 'G' || b == 'T' || b == 'U';
}

// N stands for asparagine in a protein and for an unknown base in nucleotides, so it is ambiguous
// only in the latter.
bool IsAmbiguous(std::uint8_t b, bool protein) {
    return std::string_view("BJZX?*").find(static_cast<char>(b)) != std::string_view::npos ||
           (!protein && b == 'N');
}

// Two bytes that no cell holds, for the purines and the pyrimidines.
std::array<std::uint8_t, 2> UnusedPair(const ByteSet& used) {
    std::array<std::uint8_t, 2> pair{};
    std::size_t found = 0;
    // The search starts at 1 and passes over '-', which would turn a class into a gap.
    for (std::size_t b = 1; b < used.size() && found < pair.size(); ++b) {
        if (!used[b] && b != '-') {
            pair[found++] = static_cast<std::uint8_t>(b);
        }
    }
    return pair;
}

// A copy of `matrix` with every cell put through `code`.
std::unique_ptr<SiteMatrix> Recoded(const SiteMatrix& matrix, const CodeTable& code,
                                    unsigned threads) {
    auto out = std::make_unique<SiteMatrix>();
    out->reset(matrix.rows(), matrix.siteCount());
    out->setSiteCount(matrix.siteCount());
    // Each task writes one row of the copy, so no locking is needed.
    ParallelFor(threads, matrix.rows(), [&](std::size_t r) {
        const char* from = matrix.row(r);
        char* to = out->row(r);
        for (std::size_t i = 0; i < matrix.siteCount(); ++i) {
            to[i] = static_cast<char>(code[static_cast<std::uint8_t>(from[i])]);
        }
    });
    return out;
}

}  // namespace

// None of these letters is a nucleotide code, so a single one in either case settles the answer. A
// protein alignment that happens to hold none of them reads as nucleotides.
bool ReadsAsProtein(const SiteMatrix& matrix, unsigned threads) {
    const ByteSet used = BytesInUse(matrix, ResolveThreads(threads));
    for (const char letter : std::string_view("EFIJLOPQZ")) {
        const auto upper = static_cast<std::uint8_t>(letter);
        if (used[upper] || used[upper + ('a' - 'A')]) {
            return true;
        }
    }
    return false;
}

// Returns an empty string when the rules can be used together. The similarity check comes first
// because it holds for nucleotides and protein alike; the later ones concern protein only.
std::string SiteRulesProblem(const SiteRules& rules, const ProcessSettings& settings,
                             bool protein) {
    const bool corrected = rules.model != DistanceModel::P;
    if (corrected && settings.asSimilarity != 0) {
        return "similarities are written for the p-distance only, not for a corrected distance";
    }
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

std::string StatisticsTitle(const SiteRules& rules) {
    std::string title = "Number of differences / number of sites compared (";
    switch (rules.drop) {
        case SiteDrop::BothGaps:
            title += "common gaps removed";
            break;
        case SiteDrop::AnyGap:
            title += "sites with a gap in either taxon removed";
            break;
        case SiteDrop::NonAcgt:
            title += "sites with other than A, C, G, T or U in either taxon removed";
            break;
        case SiteDrop::Ambiguous:
            title += "common gaps and sites with an ambiguous character in either taxon removed";
            break;
    }
    if (rules.ignoreCase) {
        title += "; case ignored";
    }
    return title + "!)";
}

// Changes `matrix` itself; the returned matrices are separate copies with the same rows and sites.
RuledSites ApplySiteRules(SiteMatrix& matrix, const SiteRules& rules, bool protein,
                          unsigned threads) {
    RuledSites out;
    out.rules = rules;
    threads = ResolveThreads(threads);
    const std::size_t sites = matrix.siteCount();
    CodeTable code{};
    for (std::size_t b = 0; b < code.size(); ++b) {
        std::uint8_t c = static_cast<std::uint8_t>(b);
        // Case is folded before the other tests so that they see the upper-case letter: with case
        // ignored 'n' becomes 'N' and then counts as ambiguous in nucleotides, and 'a' survives
        // NonAcgt as 'A'.
        if (rules.ignoreCase && c >= 'a' && c <= 'z') {
            c = static_cast<std::uint8_t>(c - ('a' - 'A'));
        }
        if (rules.drop == SiteDrop::NonAcgt && !IsNucleotide(c)) {
            c = '-';
        }
        if (rules.drop == SiteDrop::Ambiguous && IsAmbiguous(c, protein)) {
            c = static_cast<std::uint8_t>(kAmbiguousMark);
        }
        code[b] = c;
    }
    // When the table changes nothing and no gaps are to be counted, as with BothGaps and case
    // kept, the pass over the cells is skipped.
    bool identity = true;
    for (std::size_t b = 0; b < code.size(); ++b) {
        identity = identity && code[b] == b;
    }
    // Under these two rules a '-' in either row drops the site, so the number of '-' in each row
    // is kept. Under NonAcgt the row "ACN-" becomes "AC--" and its count is 2.
    const bool countDropped = rules.drop == SiteDrop::AnyGap || rules.drop == SiteDrop::NonAcgt;
    if (countDropped) {
        out.dropped.assign(matrix.rows(), 0);
    }
    if (!identity || countDropped) {
        ParallelFor(threads, matrix.rows(), [&](std::size_t r) {
            char* cells = matrix.row(r);
            std::uint64_t gaps = 0;
            for (std::size_t i = 0; i < sites; ++i) {
                const auto c = static_cast<char>(code[static_cast<std::uint8_t>(cells[i])]);
                cells[i] = c;
                gaps += c == '-' ? 1 : 0;
            }
            if (countDropped) {
                out.dropped[r] = gaps;
            }
        });
    }
    // In this copy '-' means ambiguous and 'A' means anything else, real gaps included: with '?'
    // already turned into the mark, "A?-C" gives "A-AA". It must follow the rewriting, which sets
    // the marks.
    if (rules.drop == SiteDrop::Ambiguous) {
        CodeTable marks{};
        marks.fill('A');
        marks[static_cast<std::uint8_t>(kAmbiguousMark)] = '-';
        out.ambiguous = Recoded(matrix, marks, threads);
    }
    if (rules.model == DistanceModel::K2p) {
        // The class bytes must occur nowhere in the rewritten matrix; otherwise a purine or
        // pyrimidine would equal some unrelated character.
        const std::array<std::uint8_t, 2> classes = UnusedPair(BytesInUse(matrix, threads));
        CodeTable byClass{};
        for (std::size_t b = 0; b < byClass.size(); ++b) {
            byClass[b] = static_cast<std::uint8_t>(b);
        }
        // A and G now compare equal, as do C, T and U, while A against C still differs. A pair of
        // cells that differs in `matrix` but agrees here is therefore a transition.
        byClass['A'] = byClass['G'] = classes[0];
        byClass['C'] = byClass['T'] = byClass['U'] = classes[1];
        out.classes = Recoded(matrix, byClass, threads);
    }
    return out;
}

}  // namespace tavlo
