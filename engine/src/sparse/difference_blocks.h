// Every pair of a block of rows counted from the taxa's differences, as the
// distance pass asks the counters of the sites for them.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "count/pair_counts.h"
#include "sparse/difference_counts.h"
#include "sparse/difference_set.h"

namespace tavlo {

class DifferenceBlockCounter {
public:
    // `set` holds the cells as the site rules recoded them, and must outlive
    // the counter.
    DifferenceBlockCounter(const DifferenceSet& set, const SiteRules& rules, unsigned threads);
    ~DifferenceBlockCounter();
    DifferenceBlockCounter(const DifferenceBlockCounter&) = delete;
    DifferenceBlockCounter& operator=(const DifferenceBlockCounter&) = delete;

    // As PairCounter::countRows: the counts of every pair (e, j), first <= e
    // < last, j < e, at TriangleOffset(first, e, j), on the counter's threads.
    void countRows(std::size_t first, std::size_t last, PairCounts& out);

private:
    DifferenceCounter counter_;
    unsigned threads_;
    // Rows of lookups that the threads take and give back, so that a row's
    // room is made once a thread, not once a block.
    std::mutex rowsLock_;
    std::vector<std::unique_ptr<DifferenceCounter::Row>> rows_;
};

// True where an alignment of `sites` sites whose taxa hold `stretches`
// stretches each is counted faster, every pair, from its differences.
inline bool EveryPairFromDifferencesPays(double stretches, double sites) {
    return sites < static_cast<double>(std::size_t{1} << 23) && stretches * 500 <= sites;
}

}  // namespace tavlo
