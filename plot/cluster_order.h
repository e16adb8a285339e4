// Ordering taxa by average-linkage clustering, so that close taxa sit
// together in the picture.
#pragma once

#include <cstddef>
#include <vector>

namespace tavlo::plot {

// The most taxa that clustering takes: its matrix grows as n².
inline constexpr std::size_t kMaxClusterTaxa = 5000;

// The order of the leaves of the average-linkage (UPGMA) tree of the `n`
// taxa whose distances `distance(i, j)` gives for every i > j; NaN counts as
// farther than every number. The earlier of two merged groups is the one
// whose first taxon comes first in the input, so that ties keep input order.
// `lower` holds row i's distances to taxa 0 to i - 1 after one another.
std::vector<std::size_t> ClusterOrder(std::size_t n, const std::vector<float>& lower);

// The same tree whole, for drawing: node i < n is taxon i, node n + k the
// k-th merge, which joins `left` and `right` at the average distance
// `height` between their taxa (NaN taken as above).
struct ClusterTree {
    struct Merge {
        std::size_t left = 0;
        std::size_t right = 0;
        double height = 0;
    };
    std::vector<Merge> merges;
    std::vector<std::size_t> order;  // the leaves, as ClusterOrder gives them
};
ClusterTree ClusterTreeOf(std::size_t n, const std::vector<float>& lower);

}  // namespace tavlo::plot
