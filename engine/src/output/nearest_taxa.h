// The nearest taxa of each taxon among the pairs a run keeps: the K others
// whose pairs have the smallest values under the run's model, with every
// pair tied at the K-th value. The p-distance is compared as the exact
// fraction of its counts, a corrected distance as its double; a similarity
// orders the pairs as the p-distance does. Each taxon holds only its best
// pairs so far and their ties, pruned as pairs come, so that memory grows
// with the taxa and K, not with the pairs.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "count/pair_counts.h"
#include "tavlo/tavlo.h"

namespace tavlo {

class NearestTaxa {
public:
    NearestTaxa(std::size_t taxa, std::size_t most, DistanceModel model, double gamma = 0.0);

    // Offers pair (a, b) to both of its taxa. A pair without compared sites,
    // or NaN under the model, is nobody's neighbour.
    void offer(std::size_t a, std::size_t b, const PairCount& pair);

    // Hands over every taxon's neighbours, the taxa in the input's order and
    // each one's neighbours nearest first, ties in the input's order; the
    // taxa are emptied as they go.
    void take(const std::function<void(std::size_t taxon, std::size_t neighbour,
                                       const PairCount& pair)>& neighbour);

private:
    struct Candidate {
        PairCount pair;
        double distance = 0;  // under a corrected model only
        std::size_t other = 0;
    };
    struct Taxon {
        std::vector<Candidate> kept;
        std::size_t pruneAt = 0;
        // Once the taxon has K pairs, its K-th nearest: a pair farther than
        // it can never be a neighbour.
        bool bounded = false;
        Candidate bound;
    };

    [[nodiscard]] bool nearer(const Candidate& x, const Candidate& y) const;
    void add(Taxon& taxon, const Candidate& c);
    void prune(Taxon& taxon) const;

    std::vector<Taxon> taxa_;
    std::size_t most_;
    DistanceModel model_;
    double gamma_;  // ProcessSettings::gamma
};

}  // namespace tavlo
