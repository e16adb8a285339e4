// A pair's counts from the two taxa's sums against the reference and the
// sites both cover: what count() gives, held to it by the tests.
#include <algorithm>

#include "base/parallel_for.h"
#include "sparse/difference_counts.h"

namespace tavlo {

void DifferenceCounter::addSums(std::uint8_t c, std::uint32_t from, std::uint32_t to,
                                Alone& sums) const {
    const int slot = runSlot_[c];
    if (slot < 0 || to - from == 1) {
        const std::string& ref = set_.reference();
        for (std::uint32_t s = from; s < to; ++s) {
            const std::uint8_t r = rule(c, static_cast<std::uint8_t>(ref[s]));
            sums.compared += (r & kCompared) != 0 ? 1 : 0;
            sums.diffs += (r & kDiffers) != 0 ? 1 : 0;
            sums.transitions += (r & kTransition) != 0 ? 1 : 0;
        }
        return;
    }
    const RunSums& run = runSums_[static_cast<std::size_t>(slot)];
    sums.compared += run.compared[to] - run.compared[from];
    sums.diffs += run.differs[to] - run.differs[from];
    sums.transitions += run.transitions[to] - run.transitions[from];
}

void DifferenceCounter::prepareFast(unsigned threads) {
    alone_.assign(set_.taxa(), Alone{});
    ParallelFor(ResolveThreads(threads), set_.taxa(), [&](std::size_t t) {
        Alone& sums = alone_[t];
        for (const Difference& d : set_.of(t)) {
            addSums(d.letter(), d.site, d.end(), sums);
            sums.compared -= reference_[d.end()] - reference_[d.site];
        }
    });
}

PairCount DifferenceCounter::countFast(std::size_t a, std::size_t b) const {
    if (alone_.size() != set_.taxa()) {
        return count(a, b);
    }
    const std::span<const Difference> first = set_.of(a);
    const std::span<const Difference> second = set_.of(b);
    // Each taxon against the reference, then, where both cover a site, what
    // the pair adds there less what each added against the reference.
    Alone total = alone_[a];
    total.compared += alone_[b].compared;
    total.diffs += alone_[b].diffs;
    total.transitions += alone_[b].transitions;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < first.size() && j < second.size()) {
        const Difference& x = first[i];
        const Difference& y = second[j];
        const std::uint32_t xEnd = x.end();
        const std::uint32_t yEnd = y.end();
        if (xEnd <= y.site) {
            ++i;
            continue;
        }
        if (yEnd <= x.site) {
            ++j;
            continue;
        }
        const std::uint32_t from = std::max(x.site, y.site);
        const std::uint32_t to = std::min(xEnd, yEnd);
        const auto length = static_cast<std::int64_t>(to - from);
        const std::uint8_t r = rule(x.letter(), y.letter());
        Alone each;
        addSums(x.letter(), from, to, each);
        addSums(y.letter(), from, to, each);
        total.compared += ((r & kCompared) != 0 ? length : 0) - each.compared +
                          (reference_[to] - reference_[from]);
        total.diffs += ((r & kDiffers) != 0 ? length : 0) - each.diffs;
        total.transitions += ((r & kTransition) != 0 ? length : 0) - each.transitions;
        i += xEnd <= yEnd ? 1 : 0;
        j += yEnd <= xEnd ? 1 : 0;
    }
    PairCount out;
    out.compared =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(reference_.back()) + total.compared);
    out.diffs = static_cast<std::uint64_t>(total.diffs);
    out.transitions = static_cast<std::uint64_t>(total.transitions);
    return out;
}

}  // namespace tavlo
