#include "count/ruled_pair_counts.h"

namespace tavlo {

RuledPairCounter::RuledPairCounter(const SiteMatrix& matrix, const RuledSites& sites,
                                   unsigned threads, InstructionTier widest,
                                   const Spreading& spreading)
    : sites_(sites), siteCount_(matrix.siteCount()), counter_(matrix, threads, widest, spreading) {
    // Room for the largest block at once, as blocks grow towards the last
    // rows.
    if (sites.ambiguous) {
        ambiguous_ = std::make_unique<PairCounter>(matrix, threads, widest, spreading,
                                                   *sites.ambiguous, true);
        ambiguousCounts_.reserve(LargestRowBlock(matrix.rows()));
    }
    if (sites.classes) {
        // Only its differences count: the common gaps are the main count's.
        classes_ = std::make_unique<PairCounter>(matrix, threads, widest, spreading, *sites.classes,
                                                 false);
        classCounts_.reserve(LargestRowBlock(matrix.rows()));
    }
}

void RuledPairCounter::countRows(std::size_t first, std::size_t last, PairCounts& out) {
    counter_.countRows(first, last, out);
    if (ambiguous_ != nullptr) {
        ambiguous_->countRows(first, last, ambiguousCounts_);
    }
    if (classes_ != nullptr) {
        classes_->countRows(first, last, classCounts_);
    }
    if (!adjusts()) {
        return;
    }
    for (std::size_t e = first; e < last; ++e) {
        for (std::size_t j = 0; j < e; ++j) {
            applyRules(out, TriangleOffset(first, e, j), e, j);
        }
    }
}

void RuledPairCounter::countRectangle(std::size_t e0, std::size_t e1, std::size_t j0,
                                      std::size_t j1, PairCounts& out) {
    counter_.countRectangle(e0, e1, j0, j1, out);
    if (ambiguous_ != nullptr) {
        ambiguous_->countRectangle(e0, e1, j0, j1, ambiguousCounts_);
    }
    if (classes_ != nullptr) {
        classes_->countRectangle(e0, e1, j0, j1, classCounts_);
    }
    if (!adjusts()) {
        return;
    }
    for (std::size_t j = j0; j < j1; ++j) {
        for (std::size_t e = e0; e < e1; ++e) {
            applyRules(out, RectangleOffset(e0, j0, e1 - e0, e, j), e, j);
        }
    }
}

void RuledPairCounter::applyRules(PairCounts& out, std::size_t at, std::size_t e,
                                  std::size_t j) const {
    const bool dropped = !sites_.dropped.empty();
    PairCount& c = out[at];
    // Sites that one taxon of the pair drops and the other does not:
    // the counts took them as differences.
    std::uint64_t alone = 0;
    // Sites the pair drops that the counts compared.
    std::uint64_t uncompared = 0;
    if (dropped) {
        // Every dropped cell is '-', and the counts left out the sites
        // where both are.
        const std::uint64_t both = siteCount_ - c.compared;
        alone = sites_.dropped[e] + sites_.dropped[j] - 2 * both;
        uncompared = alone;
    } else if (ambiguous_ != nullptr) {
        const PairCount& a = ambiguousCounts_[at];
        alone = a.diffs;
        uncompared = a.diffs + (siteCount_ - a.compared);
    }
    if (classes_ != nullptr) {
        // Differences that stay when purines are one byte and
        // pyrimidines another are the ones that are no transition.
        c.transitions = c.diffs - classCounts_[at].diffs;
    }
    c.diffs -= alone;
    // The counts leave common gaps out; under None they are compared too.
    c.compared = sites_.everySite ? siteCount_ : c.compared - uncompared;
}

}  // namespace tavlo
