// The pair counts under a run's site rules: the counts of the recoded
// matrix, with the sites of the drop rule taken out and, under K2p, the
// transitions counted apart.
#pragma once

#include <cstddef>
#include <memory>

#include "count/pair_counts.h"
#include "count/site_rules.h"

namespace tavlo {

class RuledPairCounter {
public:
    // `matrix` and `sites` come from ApplySiteRules, and must outlive the
    // counter.
    RuledPairCounter(const SiteMatrix& matrix, const RuledSites& sites, unsigned threads,
                     InstructionTier widest = kWidestTier, const Spreading& spreading = {});

    // As PairCounter::countRows, under the rules.
    void countRows(std::size_t first, std::size_t last, PairCounts& out);
    // As PairCounter::countRectangle, under the rules.
    void countRectangle(std::size_t e0, std::size_t e1, std::size_t j0, std::size_t j1,
                        PairCounts& out);

private:
    // Takes the sites of the drop rule out of pair (e, j) at `at` in `out`,
    // and its own counters' cells at the same place, and counts its
    // transitions.
    void applyRules(PairCounts& out, std::size_t at, std::size_t e, std::size_t j) const;
    [[nodiscard]] bool adjusts() const {
        return !sites_.dropped.empty() || ambiguous_ != nullptr || classes_ != nullptr ||
               sites_.everySite;
    }

    const RuledSites& sites_;
    std::size_t siteCount_;
    PairCounter counter_;
    std::unique_ptr<PairCounter> ambiguous_;
    std::unique_ptr<PairCounter> classes_;
    PairCounts ambiguousCounts_;
    PairCounts classCounts_;
};

}  // namespace tavlo
