#include "output/taxon_clusters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "native_line_ends.h"

namespace tavlo {
namespace {

// Single linkage the slow way: every taxon takes the lowest taxon it is
// linked to until none changes, so that a cluster is named by its first
// taxon; then the clusters are numbered by size, largest first, ties by
// that first taxon.
std::vector<std::size_t> NumbersByRelabelling(
    std::size_t taxa, const std::vector<std::pair<std::size_t, std::size_t>>& links) {
    std::vector<std::size_t> first(taxa);
    for (std::size_t t = 0; t < taxa; ++t) {
        first[t] = t;
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto& [a, b] : links) {
            const std::size_t low = std::min(first[a], first[b]);
            changed = changed || first[a] != low || first[b] != low;
            first[a] = low;
            first[b] = low;
        }
    }
    std::vector<std::size_t> size(taxa, 0);
    for (std::size_t t = 0; t < taxa; ++t) {
        ++size[first[t]];
    }
    std::vector<std::size_t> order;
    for (std::size_t t = 0; t < taxa; ++t) {
        if (first[t] == t) {
            order.push_back(t);
        }
    }
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        return size[x] != size[y] ? size[x] > size[y] : x < y;
    });
    std::vector<std::size_t> numberOf(taxa, 0);
    for (std::size_t k = 0; k < order.size(); ++k) {
        numberOf[order[k]] = k + 1;
    }
    std::vector<std::size_t> numbers(taxa);
    for (std::size_t t = 0; t < taxa; ++t) {
        numbers[t] = numberOf[first[t]];
    }
    return numbers;
}

// Two clusters of one size, a chain that links taxa with no pair of their
// own, links given twice and a taxon with none.
TEST(TaxonClustersTest, WritesEachTaxonWithItsClusterInTheInputOrder) {
    TaxonClusters clusters(8);
    clusters.link(7, 5);
    clusters.link(6, 7);
    clusters.link(3, 1);
    clusters.link(4, 0);
    clusters.link(0, 4);
    clusters.link(2, 2);
    const std::vector<std::string_view> names = {"a", "b", "c", "d",
                                                 "e", "f", "g", "case_0001_Lyon"};
    EXPECT_EQ(ClustersText(clusters, names), NativeLineEnds("taxon\tcluster\tsize\n"
                                                            "a\t2\t2\n"
                                                            "b\t3\t2\n"
                                                            "c\t4\t1\n"
                                                            "d\t3\t2\n"
                                                            "e\t2\t2\n"
                                                            "f\t1\t3\n"
                                                            "g\t1\t3\n"
                                                            "case_0001_Lyon\t1\t3\n"));
    EXPECT_EQ(ClustersText(TaxonClusters(0), {}), NativeLineEnds("taxon\tcluster\tsize\n"));
}

TEST(TaxonClustersTest, NumbersAsSingleLinkageTheSlowWay) {
    std::uint64_t state = 11;
    const auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::size_t>(state >> 33U);
    };
    // From all singletons to a few large clusters; few taxa make many ties.
    for (const std::size_t taxa : {1, 2, 9, 60, 400}) {
        for (const std::size_t share : {0, 3, 8, 15}) {
            std::vector<std::pair<std::size_t, std::size_t>> links;
            TaxonClusters clusters(taxa);
            for (std::size_t k = 0; k < taxa * share / 10; ++k) {
                const std::size_t a = next() % taxa;
                const std::size_t b = next() % taxa;
                links.emplace_back(a, b);
                clusters.link(a, b);
            }
            const std::vector<std::size_t> wanted = NumbersByRelabelling(taxa, links);
            EXPECT_EQ(clusters.numbers(), wanted) << taxa << " taxa, " << links.size() << " links";
            for (std::size_t t = 0; t < taxa; ++t) {
                EXPECT_EQ(clusters.sizeOf(t), static_cast<std::size_t>(std::count(
                                                  wanted.begin(), wanted.end(), wanted[t])));
            }
        }
    }
}

}  // namespace
}  // namespace tavlo
