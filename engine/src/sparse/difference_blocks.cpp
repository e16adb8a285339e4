/*
 * Counts a block of lower-triangle rows in parallel, one row per task, with lookup rows borrowed
 * from a pool that outlives each call.
 */
#include "sparse/difference_blocks.h"

#include "base/parallel_for.h"

namespace tavlo {

DifferenceBlockCounter::DifferenceBlockCounter(const DifferenceSet& set, const SiteRules& rules,
                                               unsigned threads)
    : counter_(set, rules), threads_(ResolveThreads(threads)) {
    counter_.prepareFast(threads_);
}

DifferenceBlockCounter::~DifferenceBlockCounter() = default;

void DifferenceBlockCounter::countRows(std::size_t first, std::size_t last, PairCounts& out) {
    out.resize(first < last ? TriangleOffset(first, last, 0) : 0);
    ParallelFor(threads_, last - first, [&](std::size_t k) {
        std::unique_ptr<DifferenceCounter::Row> row;
        {
            // Held only for the take: an empty pool leaves the pointer null, and the costly
            // construction then happens outside the lock.
            const std::lock_guard<std::mutex> lock(rowsLock_);
            if (!rows_.empty()) {
                row = std::move(rows_.back());
                rows_.pop_back();
            }
        }
        if (row == nullptr) {
            row = std::make_unique<DifferenceCounter::Row>(counter_, true);
        }
        const std::size_t e = first + k;
        row->select(e);
        // Row e fills e consecutive slots that belong to it alone, so tasks write their counts
        // without locking.
        PairCount* counts = &out[TriangleOffset(first, e, 0)];
        for (std::size_t j = 0; j < e; ++j) {
            counts[j] = row->count(j);
        }
        const std::lock_guard<std::mutex> lock(rowsLock_);
        rows_.push_back(std::move(row));
    });
}

}  // namespace tavlo
