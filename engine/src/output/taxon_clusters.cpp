/*
 * Groups taxa with a union-find forest and writes the groups as a table. Links merge trees by
 * their roots; numbering and sizes are then read through those same roots, so the text reflects
 * the links made so far.
 */
#include "output/taxon_clusters.h"

#include <algorithm>
#include <numeric>

#include "base/text_writer.h"
#include "output/number_format.h"

namespace tavlo {

TaxonClusters::TaxonClusters(std::size_t taxa) : parent_(taxa), size_(taxa, 1) {
    std::iota(parent_.begin(), parent_.end(), std::size_t{0});
}

std::size_t TaxonClusters::root(std::size_t t) const {
    while (parent_[t] != t) {
        // Halving the path writes to parent_ even in const calls, so concurrent readers of one
        // object need a lock.
        parent_[t] = parent_[parent_[t]];
        t = parent_[t];
    }
    return t;
}

void TaxonClusters::link(std::size_t a, std::size_t b) {
    a = root(a);
    b = root(b);
    if (a == b) {
        return;
    }
    if (size_[a] < size_[b]) {
        std::swap(a, b);
    }
    parent_[b] = a;
    // Only a root's size is kept current; b's entry goes stale here, so sizes must be read through
    // root().
    size_[a] += size_[b];
}

std::vector<std::size_t> TaxonClusters::numbers() const {
    const std::size_t n = taxa();
    // The clusters by their first taxon, as the taxa come in order.
    std::vector<std::size_t> firsts;
    std::vector<std::size_t> roots(n);
    std::vector<bool> seen(n, false);
    for (std::size_t t = 0; t < n; ++t) {
        roots[t] = root(t);
        if (!seen[roots[t]]) {
            seen[roots[t]] = true;
            firsts.push_back(t);
        }
    }
    // Stability keeps equal sizes in first-taxon order. With five taxa and 1, 3 and 4 linked,
    // firsts 0, 1, 2 become 1, 0, 2 and the numbers are 2, 1, 3, 1, 1.
    std::stable_sort(firsts.begin(), firsts.end(), [&](std::size_t x, std::size_t y) {
        return size_[roots[x]] > size_[roots[y]];
    });
    std::vector<std::size_t> numberOfRoot(n, 0);
    for (std::size_t k = 0; k < firsts.size(); ++k) {
        numberOfRoot[roots[firsts[k]]] = k + 1;
    }
    std::vector<std::size_t> numbers(n);
    for (std::size_t t = 0; t < n; ++t) {
        numbers[t] = numberOfRoot[roots[t]];
    }
    return numbers;
}

// Needs a name for each taxon, in index order.
std::string ClustersText(const TaxonClusters& clusters,
                         const std::vector<std::string_view>& names) {
    std::string text = "taxon\tcluster\tsize";
    text.append(kLineEnd);
    const std::vector<std::size_t> numbers = clusters.numbers();
    for (std::size_t t = 0; t < numbers.size(); ++t) {
        text.append(names[t]);
        text.push_back('\t');
        AppendCount(text, numbers[t], 0);
        text.push_back('\t');
        AppendCount(text, clusters.sizeOf(t), 0);
        text.append(kLineEnd);
    }
    return text;
}

}  // namespace tavlo
