// The single-linkage clusters of a run's taxa: every pair that a run keeps
// links its two taxa, and a cluster is a set of taxa joined by links, a taxon
// without any a cluster of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavlo {

class TaxonClusters {
public:
    explicit TaxonClusters(std::size_t taxa);

    // Puts taxa a and b, and the clusters they are in, into one cluster.
    void link(std::size_t a, std::size_t b);

    // Each taxon's cluster number: from 1 by size, the largest first, and
    // clusters of one size in the order of their first taxon.
    [[nodiscard]] std::vector<std::size_t> numbers() const;

    [[nodiscard]] std::size_t taxa() const { return parent_.size(); }

    // The number of taxa in the cluster of taxon t.
    [[nodiscard]] std::size_t sizeOf(std::size_t t) const { return size_[root(t)]; }

private:
    [[nodiscard]] std::size_t root(std::size_t t) const;

    // A tree for each cluster; links go from the smaller tree to the larger,
    // and paths are halved as they are walked, so that a link costs next to
    // nothing even for 100,000 taxa and millions of pairs.
    mutable std::vector<std::size_t> parent_;
    std::vector<std::size_t> size_;  // of the tree below each root
};

// The clusters file: the header "taxon\tcluster\tsize", then a line for each
// taxon in the input's order with its name, its cluster's number and size,
// tab-separated, each line ended as the other result files end theirs.
std::string ClustersText(const TaxonClusters& clusters, const std::vector<std::string_view>& names);

}  // namespace tavlo
