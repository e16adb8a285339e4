// The counts of a pair from the two taxa's differences: the same
// differences, compared sites and transitions as the counters of the whole
// sites give under every site rule and model, in time that grows with the
// differences, not with the sites.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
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
    // adds only what the sites that both of its taxa cover change. Single
    // substitutions are met in one pass without a lookup, the few other
    // stretches one by one (difference_counts_fast.cpp). Until prepareFast()
    // it counts as count().
    void prepareFast(unsigned threads);
    [[nodiscard]] PairCount countFast(std::size_t a, std::size_t b) const;

    // countFast() of one taxon against many: the taxon's substitutions are
    // laid out by site once, and each other taxon's are looked up there,
    // independently of one another. One a thread; after prepareFast().
    class Row {
    public:
        // With `reuse`, the pairs with taxa identical to one counted before
        // for the same selected taxon take its counts again, at the cost of
        // room for a count of every taxon.
        explicit Row(const DifferenceCounter& counter, bool reuse = false);
        // The taxon whose pairs count() gives from now on.
        void select(std::size_t a);
        [[nodiscard]] PairCount count(std::size_t b) const;

    private:
        // Lays the selected taxon out (`on`) or takes it away again.
        void layOut(bool on);

        const DifferenceCounter& counter_;
        // At each site, the low 9 bits of the selected taxon's key there (0:
        // none) and, above 16, 1 + its other stretch that covers the site (0:
        // none), in one word so that a lookup is one load of a small table.
        std::vector<std::uint32_t> at_;
        bool laidOut_ = false;  // false where the taxon has too many stretches for it
        // With reuse: the counts of the first of each set of identical taxa
        // against the selected one, where countedFor_ is the selection's.
        mutable std::vector<PairCount> counted_;
        mutable std::vector<std::uint32_t> countedFor_;
        std::uint32_t selection_ = 0;
        [[nodiscard]] PairCount countLaidOut(std::size_t b) const;
        std::vector<std::uint64_t> keySites_;  // a bit for each site of its keys
        std::size_t selected_ = 0;
        bool any_ = false;
    };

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

    // Adds what the other stretches of a and b add over what their sums said.
    void addOtherOverlaps(std::size_t a, std::size_t b, Alone& total) const;
    [[nodiscard]] static PairCount CountOf(std::int64_t referenceCompared, const Alone& total);

    // What a pair adds over [from, to), where one taxon holds x and the
    // other y, less what each added against the reference.
    void addOverlap(std::uint8_t x, std::uint8_t y, std::uint32_t from, std::uint32_t to,
                    Alone& total) const;
    // The overlaps of stretch `d` with the single substitutions `keys`.
    void addOverlaps(const Difference& d, std::span<const std::uint32_t> keys, Alone& total) const;

    const DifferenceSet& set_;
    // For countFast(): each taxon's sums against the reference; its single
    // substitutions at sites the reference keeps, as site << 9 | transition
    // << 8 | letter, ascending; and its other stretches.
    std::vector<Alone> alone_;
    std::vector<std::uint64_t> keyStart_;
    std::vector<std::uint32_t> keys_;
    std::vector<std::uint64_t> otherStart_;
    std::vector<Difference> others_;
    std::vector<std::uint32_t> firstIdentical_;  // FirstIdentical() of the set
    std::vector<std::uint8_t> rules_;            // 256 x 256
    std::vector<std::uint32_t> reference_;  // running sum of the reference's own compared sites
    std::array<int, 256> runSlot_{};        // -1, or the RunSums of a run character
    std::vector<RunSums> runSums_;
};

}  // namespace tavlo
