// The counts of a pair from the two taxa's differences: the same
// differences, compared sites and transitions as the counters of the whole
// sites give under every site rule and model, in time that grows with the
// differences, not with the sites.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "count/pair_counts.h"
#include "sparse/difference_set.h"
#include "tavlo/tavlo.h"

namespace tavlo {

class DifferenceCounter {
public:
    // `set` holds the cells as the site rules recoded them, and must outlive
    // the counter.
    DifferenceCounter(const DifferenceSet& set, const SiteRules& rules);

    [[nodiscard]] PairCount count(std::size_t a, std::size_t b) const;

    // The same counts, faster where a pair is counted many times over: each
    // taxon's counts against the reference are summed once, and a pair then
    // walks only the sites that both of its taxa cover
    // (difference_counts_fast.cpp). Until prepareFast() it counts as count().
    void prepareFast(unsigned threads);
    [[nodiscard]] PairCount countFast(std::size_t a, std::size_t b) const;

    // True for a recoded character that leaves a site out of every pair it
    // is in, whatever the other taxon holds there.
    [[nodiscard]] bool dropsAlone(std::uint8_t c) const { return (rule(c, c) & kDropsAlone) != 0; }

    [[nodiscard]] const DifferenceSet& set() const { return set_; }

private:
    // What one site of a pair holding x and y adds to its counts.
    static constexpr std::uint8_t kCompared = 1;
    static constexpr std::uint8_t kDiffers = 2;
    static constexpr std::uint8_t kTransition = 4;
    static constexpr std::uint8_t kDropsAlone = 8;  // on (c, c): c drops any site it is at

    // Running sums over the sites of what a character against the reference
    // adds, so that a run is counted in a few steps.
    struct RunSums {
        std::vector<std::uint32_t> compared, differs, transitions;
    };

    [[nodiscard]] std::uint8_t rule(std::uint8_t x, std::uint8_t y) const {
        return rules_[std::size_t{x} << 8 | y];
    }
    // Adds sites [from, to) where one taxon holds `c` and the other the
    // reference.
    void addAlone(std::uint8_t c, std::uint32_t from, std::uint32_t to, std::int64_t& compared,
                  PairCount& out) const;

    // The sums over the stretches of `taxon` against the reference.
    struct Alone {
        std::int64_t compared = 0;  // less the reference's own compared sites
        std::int64_t diffs = 0;
        std::int64_t transitions = 0;
    };
    // Sums of what `c` against the reference adds over [from, to).
    void addSums(std::uint8_t c, std::uint32_t from, std::uint32_t to, Alone& sums) const;

    const DifferenceSet& set_;
    std::vector<Alone> alone_;              // for countFast(), one a taxon
    std::vector<std::uint8_t> rules_;       // 256 x 256
    std::vector<std::uint32_t> reference_;  // running sum of the reference's own compared sites
    std::array<int, 256> runSlot_{};        // -1, or the RunSums of a run character
    std::vector<RunSums> runSums_;
};

}  // namespace tavlo
