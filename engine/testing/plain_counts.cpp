/*
 * Counts compared sites and differences between two rows one byte at a time. The form with rules
 * also counts transitions: it first folds case and U, then has LeftOut judge the folded cells, and
 * compares those same cells.
 */
#include "plain_counts.h"

#include <cctype>
#include <string_view>

namespace tavlo {

PairCount CountPairPlain(const char* a, const char* b, std::size_t sites) {
    PairCount c;
    for (std::size_t i = 0; i < sites; ++i) {
        // Rows "A--C" and "AG-T" give 3 compared sites and 2 differences: the gap against G counts
        // as both, the common gap as neither.
        const bool commonGap = a[i] == '-' && b[i] == '-';
        c.compared += commonGap ? 0 : 1;
        c.diffs += a[i] != b[i] ? 1 : 0;
    }
    return c;
}

namespace {

bool In(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }

// None keeps even common gaps as compared sites. BothGaps and Ambiguous end at the common-gap test
// below the switch, so under them a gap against a plain letter stays compared.
bool LeftOut(char a, char b, SiteDrop drop, bool protein) {
    switch (drop) {
        case SiteDrop::None:
            return false;
        case SiteDrop::BothGaps:
            break;
        case SiteDrop::AnyGap:
            return a == '-' || b == '-';
        case SiteDrop::NonAcgt:
            return !In("ACGTU", a) || !In("ACGTU", b);
        case SiteDrop::Ambiguous: {
            // N is asparagine in a protein, so it is ambiguous only among nucleotides.
            const std::string_view ambiguous = protein ? "BJZX?*" : "BJZX?*N";
            if (In(ambiguous, a) || In(ambiguous, b)) {
                return true;
            }
            break;
        }
    }
    return a == '-' && b == '-';
}

}  // namespace

PairCount CountPairPlain(const char* a, const char* b, std::size_t sites, const SiteRules& rules,
                         bool protein) {
    PairCount c;
    for (std::size_t i = 0; i < sites; ++i) {
        char x = a[i];
        char y = b[i];
        // The models read letters without case, and U as T wherever letters
        // are read as nucleotides.
        const bool models = rules.model != DistanceModel::P;
        if (rules.ignoreCase || models) {
            x = static_cast<char>(std::toupper(static_cast<unsigned char>(x)));
            y = static_cast<char>(std::toupper(static_cast<unsigned char>(y)));
        }
        if (!protein &&
            (models || rules.drop == SiteDrop::NonAcgt || rules.drop == SiteDrop::Ambiguous)) {
            // The lower-case branch matters when case is kept, as the step above has not run then.
            x = x == 'U' ? 'T' : x == 'u' ? 't' : x;
            y = y == 'U' ? 'T' : y == 'u' ? 't' : y;
        }
        if (LeftOut(x, y, rules.drop, protein)) {
            continue;
        }
        ++c.compared;
        if (x != y) {
            ++c.diffs;
            // A against G adds a difference and a transition, A against C only a difference.
            const bool purines = In("AG", x) && In("AG", y);
            const bool pyrimidines = In("CTU", x) && In("CTU", y);
            c.transitions += purines || pyrimidines ? 1 : 0;
        }
    }
    return c;
}

}  // namespace tavlo
