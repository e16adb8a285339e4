/*
 * Counts a pair's compared sites, differences and transitions by walking the two taxa's stretches
 * of difference from a shared reference. The constructor turns the site rules and model into a
 * table of flags for two characters, then builds running sums from that table, so the table has to
 * come first. count() merges the two lists of stretches: addAlone() takes the parts one taxon
 * covers, the table the parts both cover. Compared sites are kept as an offset from the reference
 * against itself, so sites neither taxon covers need no visit.
 */
#include "sparse/difference_counts.h"

#include <algorithm>

#include "count/site_rules.h"

namespace tavlo {

namespace {

// Purines as 'A', pyrimidines as 'C': a difference within one class is a
// transition.
std::uint8_t ClassOf(std::uint8_t c) {
    switch (c) {
        case 'G':
            return 'A';
        case 'T':
        case 'U':
            return 'C';
        default:
            return c;
    }
}

// NonAcgt tests for nothing but gaps, so a letter it is to drop must already have been recoded as
// '-' in the set.
bool Dropped(std::uint8_t x, std::uint8_t y, SiteDrop drop) {
    const bool bothGaps = x == '-' && y == '-';
    switch (drop) {
        case SiteDrop::BothGaps:
            return bothGaps;
        case SiteDrop::AnyGap:
        case SiteDrop::NonAcgt:
            return x == '-' || y == '-';
        case SiteDrop::Ambiguous:
            return bothGaps || x == kAmbiguousMark || y == kAmbiguousMark;
        case SiteDrop::None:
            return false;
    }
    return bothGaps;
}

}  // namespace

DifferenceCounter::DifferenceCounter(const DifferenceSet& set, const SiteRules& rules)
    : set_(set), rules_(std::size_t{256} * 256) {
    for (std::size_t x = 0; x < 256; ++x) {
        for (std::size_t y = 0; y < 256; ++y) {
            const auto cx = static_cast<std::uint8_t>(x);
            const auto cy = static_cast<std::uint8_t>(y);
            std::uint8_t r = 0;
            if (!Dropped(cx, cy, rules.drop)) {
                r |= kCompared;
                r |= x != y ? kDiffers : 0;
            }
            // Outside K2p the flag is never set, and transitions stay 0. A character ClassOf()
            // does not map is a class of its own, so a gap against a letter is no transition.
            if (rules.model == DistanceModel::K2p && x != y && ClassOf(cx) == ClassOf(cy)) {
                r |= kTransition;
            }
            // 'A' stands for an ordinary letter here: if c is dropped against it, c alone is the
            // cause. BothGaps and None are left out because no single character decides a site
            // under them.
            if (x == y && rules.drop != SiteDrop::BothGaps && rules.drop != SiteDrop::None &&
                Dropped(cx, static_cast<std::uint8_t>('A'), rules.drop)) {
                r |= kDropsAlone;
            }
            rules_[x << 8 | y] = r;
        }
    }
    const std::string& ref = set.reference();
    const std::size_t sites = ref.size();
    // One entry more than the sites, so that [from, to) is reference_[to] - reference_[from].
    // Sites compared as 1, 0, 1 give 0, 1, 1, 2, and [1, 3) holds 2 - 1 = 1.
    reference_.assign(sites + 1, 0);
    for (std::size_t s = 0; s < sites; ++s) {
        const auto c = static_cast<std::uint8_t>(ref[s]);
        reference_[s + 1] = reference_[s] + ((rule(c, c) & kCompared) != 0 ? 1 : 0);
    }
    runSlot_.fill(-1);
    for (std::size_t t = 0; t < set.taxa(); ++t) {
        for (const Difference& d : set.of(t)) {
            // Sums cost three words a site, so only characters seen in a stretch of two or more
            // sites get them, once each.
            if (d.length() < 2 || runSlot_[d.letter()] >= 0) {
                continue;
            }
            runSlot_[d.letter()] = static_cast<int>(runSums_.size());
            RunSums& sums = runSums_.emplace_back();
            sums.compared.assign(sites + 1, 0);
            sums.differs.assign(sites + 1, 0);
            sums.transitions.assign(sites + 1, 0);
            for (std::size_t s = 0; s < sites; ++s) {
                const std::uint8_t r = rule(d.letter(), static_cast<std::uint8_t>(ref[s]));
                sums.compared[s + 1] = sums.compared[s] + ((r & kCompared) != 0 ? 1 : 0);
                sums.differs[s + 1] = sums.differs[s] + ((r & kDiffers) != 0 ? 1 : 0);
                sums.transitions[s + 1] = sums.transitions[s] + ((r & kTransition) != 0 ? 1 : 0);
            }
        }
    }
}

void DifferenceCounter::addAlone(std::uint8_t c, std::uint32_t from, std::uint32_t to,
                                 std::int64_t& compared, PairCount& out) const {
    // Takes the reference's own compared sites out of the range first, since the taxon's character
    // replaces one side there.
    compared -= static_cast<std::int64_t>(reference_[to] - reference_[from]);
    const int slot = runSlot_[c];
    if (slot < 0 || to - from == 1) {
        const std::string& ref = set_.reference();
        for (std::uint32_t s = from; s < to; ++s) {
            const std::uint8_t r = rule(c, static_cast<std::uint8_t>(ref[s]));
            compared += (r & kCompared) != 0 ? 1 : 0;
            out.diffs += (r & kDiffers) != 0 ? 1 : 0;
            out.transitions += (r & kTransition) != 0 ? 1 : 0;
        }
        return;
    }
    const RunSums& sums = runSums_[static_cast<std::size_t>(slot)];
    compared += sums.compared[to] - sums.compared[from];
    out.diffs += sums.differs[to] - sums.differs[from];
    out.transitions += sums.transitions[to] - sums.transitions[from];
}

PairCount DifferenceCounter::count(std::size_t a, std::size_t b) const {
    const std::span<const Difference> first = set_.of(a);
    const std::span<const Difference> second = set_.of(b);
    PairCount out;
    // The compared sites less those of the reference against itself.
    std::int64_t compared = 0;
    std::size_t i = 0;
    std::size_t j = 0;
    // The part of the current stretch of each taxon not yet counted.
    std::uint32_t as = 0;
    std::uint32_t ae = 0;
    std::uint32_t bs = 0;
    std::uint32_t be = 0;
    const auto takeA = [&] {
        if (i < first.size()) {
            as = first[i].site;
            ae = first[i].end();
        }
    };
    const auto takeB = [&] {
        if (j < second.size()) {
            bs = second[j].site;
            be = second[j].end();
        }
    };
    takeA();
    takeB();
    // Needs each taxon's stretches ascending and without overlap. With a on [2, 6) and b on [4,
    // 5), the steps are a alone on [2, 4), both on [4, 5), then a alone on [5, 6).
    while (i < first.size() || j < second.size()) {
        const bool haveA = i < first.size();
        const bool haveB = j < second.size();
        // The order of the tests matters: once a list has run out, its bounds are stale and must
        // not be read.
        if (!haveB || (haveA && ae <= bs)) {
            addAlone(first[i].letter(), as, ae, compared, out);
            ++i;
            takeA();
        } else if (!haveA || be <= as) {
            addAlone(second[j].letter(), bs, be, compared, out);
            ++j;
            takeB();
        } else if (as < bs) {
            addAlone(first[i].letter(), as, bs, compared, out);
            as = bs;
        } else if (bs < as) {
            addAlone(second[j].letter(), bs, as, compared, out);
            bs = as;
        } else {
            // Both stretches start at the same site here, so the step runs to the nearer end, and
            // one or both of them are then used up.
            const std::uint32_t end = std::min(ae, be);
            const std::uint32_t length = end - as;
            const std::uint8_t r = rule(first[i].letter(), second[j].letter());
            compared += (r & kCompared) != 0 ? length : 0;
            compared -= static_cast<std::int64_t>(reference_[end] - reference_[as]);
            out.diffs += (r & kDiffers) != 0 ? length : 0;
            out.transitions += (r & kTransition) != 0 ? length : 0;
            as = bs = end;
            if (as == ae) {
                ++i;
                takeA();
            }
            if (bs == be) {
                ++j;
                takeB();
            }
        }
    }
    // The offset is often negative: 10 compared reference sites and a gap over 2 of them under
    // AnyGap give 10 - 2 = 8.
    out.compared = static_cast<std::uint64_t>(reference_.back() + compared);
    return out;
}

}  // namespace tavlo
