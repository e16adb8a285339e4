/*
 * Streams pairs into a short candidate list per taxon, then hands the lists over sorted. Each
 * offered pair is filed under both its taxa unless it lies beyond that taxon's bound, and pruning
 * a list that has grown to its threshold tightens the bound. Nothing here locks, so calls must not
 * overlap.
 */
#include "output/nearest_taxa.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "count/distance_model.h"

namespace tavlo {

namespace {

// Pruning at twice what was kept makes each pair's share of the work
// constant however the pairs come.
std::size_t Twice(std::size_t n) {
    return n > std::numeric_limits<std::size_t>::max() / 2 ? std::numeric_limits<std::size_t>::max()
                                                           : 2 * n;
}

}  // namespace

NearestTaxa::NearestTaxa(std::size_t taxa, std::size_t most, DistanceModel model, double gamma)
    : taxa_(taxa), most_(most), model_(model), gamma_(gamma) {
    for (Taxon& t : taxa_) {
        t.pruneAt = Twice(most_);
    }
}

bool NearestTaxa::nearer(const Candidate& x, const Candidate& y) const {
    if (model_ != DistanceModel::P) {
        return x.distance < y.distance;
    }
    using Wide = unsigned __int128;
    // x.diffs / x.compared < y.diffs / y.compared, crosswise.
    return static_cast<Wide>(x.pair.diffs) * y.pair.compared <
           static_cast<Wide>(y.pair.diffs) * x.pair.compared;
}

void NearestTaxa::offer(std::size_t a, std::size_t b, const PairCount& pair) {
    if (pair.compared == 0) {
        return;
    }
    Candidate c{pair, 0, 0};
    if (model_ != DistanceModel::P) {
        c.distance = CorrectedDistance(pair, model_, gamma_);
        // NaN compares false both ways, so it would pass for a tie with every pair and break the
        // ordering.
        if (std::isnan(c.distance)) {
            return;
        }
    }
    c.other = b;
    add(taxa_[a], c);
    c.other = a;
    add(taxa_[b], c);
}

void NearestTaxa::add(Taxon& taxon, const Candidate& c) {
    // The bound may lag behind the kept pairs, but it only ever errs wide; a pair equal to it
    // stays as a tie.
    if (taxon.bounded && nearer(taxon.bound, c)) {
        return;
    }
    taxon.kept.push_back(c);
    if (taxon.kept.size() >= taxon.pruneAt) {
        prune(taxon);
        // Ties can leave more than K: with K = 3 and 5 kept, the next prune waits for 10.
        taxon.pruneAt = std::max(Twice(most_), Twice(taxon.kept.size()));
    }
}

void NearestTaxa::prune(Taxon& taxon) const {
    std::vector<Candidate>& kept = taxon.kept;
    if (kept.size() < most_) {
        return;
    }
    const auto byNearness = [this](const Candidate& x, const Candidate& y) { return nearer(x, y); };
    const auto kth = kept.begin() + static_cast<std::ptrdiff_t>(most_ - 1);
    std::nth_element(kept.begin(), kth, kept.end(), byNearness);
    taxon.bound = *kth;
    taxon.bounded = true;
    kept.erase(std::remove_if(kept.begin(), kept.end(),
                              [&](const Candidate& c) { return nearer(taxon.bound, c); }),
               kept.end());
}

void NearestTaxa::take(const std::function<void(std::size_t taxon, std::size_t neighbour,
                                                const PairCount& pair)>& neighbour) {
    for (std::size_t t = 0; t < taxa_.size(); ++t) {
        Taxon& taxon = taxa_[t];
        // Pairs added since the last prune may still lie beyond the K-th.
        prune(taxon);
        std::sort(taxon.kept.begin(), taxon.kept.end(),
                  [this](const Candidate& x, const Candidate& y) {
                      // The index settles ties, so the result doesn't depend on the order of
                      // offers.
                      return nearer(x, y) || (!nearer(y, x) && x.other < y.other);
                  });
        for (const Candidate& c : taxon.kept) {
            neighbour(t, c.other, c.pair);
        }
        taxon.kept = {};
    }
}

}  // namespace tavlo
