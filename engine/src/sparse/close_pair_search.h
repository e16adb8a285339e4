// Finding the close pairs of a low-diversity alignment without comparing
// most pairs: every pair with at most a given number of differences, and
// never one missed.
//
// The search works on the taxa's differences from the reference (taxon 1).
// A key of a taxon is one of its single-site differences at a site that
// neither it nor the reference leaves out of every pair. Two taxa within K
// differences share all but a few keys: a key of a that b does not share is
// a difference, unless b leaves its site out. Let the drops of b be the
// windows of sites (1/256 of the alignment each) where b holds a character
// that leaves a site out; at most top_q(a) keys of a are hidden by b, where
// top_q is the most keys of a in any q windows and q is b's number of drop
// windows. Order all keys by how many taxa hold them, rarest first, and let
// the first shared key of a and b be k. Every key of a before k is unshared,
// so there are at most K + top_q(a) of them: k is among the first
// K + top_q(a) + 1 keys of a, and likewise of b. Pairs that share no key at
// all have at most K + top_q(a) keys in a and K + top_q'(b) in b, and a has
// at most K key windows where b drops nothing; these few are compared
// whole. A window where one taxon has keys and the other none, and neither
// drops a site, holds a difference: a pair with more than K such windows is
// passed over uncounted. Identical taxa are grouped first and compared once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "sparse/difference_counts.h"

namespace tavlo {

// A pair of taxa, `later` > `earlier`, as the lower triangle holds it.
struct TaxonPair {
    std::uint32_t later = 0;
    std::uint32_t earlier = 0;
    bool operator==(const TaxonPair&) const = default;
};

// What a search did, for the benchmarks and tests.
struct SearchTally {
    std::size_t groups = 0;      // taxa that differ from every earlier taxon
    std::size_t candidates = 0;  // pairs of groups counted whole
};

// Hands `visit` every pair (later, earlier) whose differences under the
// counter's rules are at most `most`, in the lower triangle's order, on the
// caller's thread; the search runs on up to `threads` threads (0: one per
// core). What it holds grows with the close groups of identical taxa, not
// with the pairs they make.
void ForEachClosePair(const DifferenceCounter& counter, std::uint64_t most, unsigned threads,
                      const std::function<void(std::uint32_t later, std::uint32_t earlier)>& visit,
                      SearchTally* tally = nullptr);

// The same pairs, all at once.
std::vector<TaxonPair> FindClosePairs(const DifferenceCounter& counter, std::uint64_t most,
                                      unsigned threads, SearchTally* tally = nullptr);

}  // namespace tavlo
