/*
 * Groups taxa by a hash of their stretches, then compares the stretches themselves within each
 * group. Hashing runs in parallel; sorting and grouping follow on the caller's thread, once every
 * hash is there.
 */
#include "sparse/identical_taxa.h"

#include <algorithm>
#include <span>

#include "base/parallel_for.h"

namespace tavlo {

namespace {

// Equal stretches give equal hashes, but not the other way round, so Same() has the last word.
std::uint64_t HashOf(std::span<const Difference> d) {
    std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ d.size();
    for (const Difference& x : d) {
        h ^= (std::uint64_t{x.site} << 32 | x.packed) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        h *= 0xff51afd7ed558ccdULL;
    }
    return h;
}

bool Same(std::span<const Difference> a, std::span<const Difference> b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](auto& x, auto& y) {
               return x.site == y.site && x.packed == y.packed;
           });
}

}  // namespace

std::vector<std::uint32_t> FirstIdentical(const DifferenceSet& set, unsigned threads) {
    const std::size_t taxa = set.taxa();
    std::vector<std::uint64_t> hashes(taxa);
    constexpr std::size_t kChunk = 4096;
    ParallelFor(ResolveThreads(threads), (taxa + kChunk - 1) / kChunk, [&](std::size_t c) {
        for (std::size_t t = c * kChunk; t < std::min(taxa, (c + 1) * kChunk); ++t) {
            // Each task writes only the slots of its own chunk, so no lock is needed. 5000 taxa
            // make two chunks, the second ending at 5000.
            hashes[t] = HashOf(set.of(t));
        }
    });
    std::vector<std::uint32_t> order(taxa);
    for (std::size_t t = 0; t < taxa; ++t) {
        order[t] = static_cast<std::uint32_t>(t);
    }
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        // The tie on the taxon number puts the earliest taxon first in its group; std::sort alone
        // would leave equal hashes in no set order.
        return hashes[a] != hashes[b] ? hashes[a] < hashes[b] : a < b;
    });
    std::vector<std::uint32_t> first(taxa);
    for (std::size_t i = 0; i < taxa;) {
        std::size_t end = i + 1;
        while (end < taxa && hashes[order[end]] == hashes[order[i]]) {
            ++end;
        }
        // Taxa of one hash, in their order: each joins the first earlier one
        // that is the same, which a hash that two sets share may not be.
        for (std::size_t k = i; k < end; ++k) {
            first[order[k]] = order[k];
            for (std::size_t m = i; m < k; ++m) {
                // Only taxa that stand for themselves are compared. In a group 3, 7, 9 where 7
                // equals 3, taxon 9 is compared with 3 and not with 7.
                if (first[order[m]] == order[m] && Same(set.of(order[m]), set.of(order[k]))) {
                    first[order[k]] = order[m];
                    break;
                }
            }
        }
        i = end;
    }
    return first;
}

}  // namespace tavlo
