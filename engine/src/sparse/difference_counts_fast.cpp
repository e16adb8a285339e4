// A pair's counts from the two taxa's sums against the reference and the
// sites both cover: what count() gives, held to it by the tests.
#include <algorithm>

#include "base/parallel_for.h"
#include "sparse/difference_counts.h"
#include "sparse/identical_taxa.h"

namespace tavlo {

// Unlike addAlone(), this does not take off the reference's own compared sites: prepareFast() does
// so itself, and addOverlap() allows for it in its correction.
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

// Counts each taxon's keys and other stretches first, turns the counts into start offsets, then
// fills the slices. Until this has run to its end, alone_ does not match the number of taxa and
// countFast() falls back on count().
void DifferenceCounter::prepareFast(unsigned threads) {
    // A substitution's site takes 23 bits of its key: longer alignments are
    // counted by count() alone.
    if (set_.sites() >= (std::size_t{1} << 23)) {
        return;
    }
    const std::size_t taxa = set_.taxa();
    const std::string& ref = set_.reference();
    // A substitution is met without a lookup where it and the reference are
    // compared letters that differ, and would be against any other such
    // letter: then a shared one takes 2 differences off the pair, and one of
    // another letter at its site 1.
    const auto plain = [&](const Difference& d) {
        if (d.length() != 1 || RunsOf(d.letter())) {
            return false;
        }
        const auto r = static_cast<std::uint8_t>(ref[d.site]);
        // Because the reference is compared with itself here too, a key's compared offset is 1 - 1
        // = 0, and shared keys call for no correction of the compared sites.
        return (rule(d.letter(), r) & (kCompared | kDiffers)) == (kCompared | kDiffers) &&
               (rule(r, r) & kCompared) != 0 && !RunsOf(r);
    };
    alone_.assign(taxa, Alone{});
    keyStart_.assign(taxa + 1, 0);
    otherStart_.assign(taxa + 1, 0);
    for (std::size_t t = 0; t < taxa; ++t) {
        std::uint64_t keys = 0;
        for (const Difference& d : set_.of(t)) {
            // The filling pass below asks plain() again, and must get the same answers, or a taxon
            // would write past its slice.
            keys += plain(d) ? 1 : 0;
        }
        keyStart_[t + 1] = keyStart_[t] + keys;
        otherStart_[t + 1] = otherStart_[t] + set_.of(t).size() - keys;
    }
    keys_.resize(keyStart_.back());
    others_.resize(otherStart_.back());
    firstIdentical_ = FirstIdentical(set_, threads);
    // Each taxon writes only its own sums and its own slices of keys_ and others_, so the threads
    // need no lock.
    ParallelFor(ResolveThreads(threads), taxa, [&](std::size_t t) {
        Alone& sums = alone_[t];
        std::uint32_t* key = keys_.data() + keyStart_[t];
        Difference* other = others_.data() + otherStart_[t];
        for (const Difference& d : set_.of(t)) {
            addSums(d.letter(), d.site, d.end(), sums);
            sums.compared -= reference_[d.end()] - reference_[d.site];
            if (plain(d)) {
                // A transition to 'G' (71) at site 5 becomes 5 * 512 + 256 + 71 = 2887. Keys come
                // out ascending because the taxon's stretches are, which the merge and the binary
                // search rely on.
                const std::uint8_t r = rule(d.letter(), static_cast<std::uint8_t>(ref[d.site]));
                *key++ = d.site << 9 | ((r & kTransition) != 0 ? 1U << 8 : 0U) | d.letter();
            } else {
                *other++ = d;
            }
        }
    });
}

// The total already holds x and y each against the reference, so both are taken off and the true
// pair is put in.
void DifferenceCounter::addOverlap(std::uint8_t x, std::uint8_t y, std::uint32_t from,
                                   std::uint32_t to, Alone& total) const {
    const auto length = static_cast<std::int64_t>(to - from);
    const std::uint8_t r = rule(x, y);
    Alone each;
    addSums(x, from, to, each);
    addSums(y, from, to, each);
    // Each taxon's sum had the reference's compared sites taken off, twice in all where once is
    // right, so they are added back once. For gaps in both over 3 compared sites under AnyGap, the
    // sums give -3 - 3, this adds 0 - 0 + 3, and -3 remains.
    total.compared +=
        ((r & kCompared) != 0 ? length : 0) - each.compared + (reference_[to] - reference_[from]);
    total.diffs += ((r & kDiffers) != 0 ? length : 0) - each.diffs;
    total.transitions += ((r & kTransition) != 0 ? length : 0) - each.transitions;
}

void DifferenceCounter::addOverlaps(const Difference& d, std::span<const std::uint32_t> keys,
                                    Alone& total) const {
    // The site shifted by 9 is the lowest value a key there can have, so the search lands on the
    // first key at or after the stretch's start.
    const std::uint32_t* at = std::lower_bound(keys.data(), keys.data() + keys.size(), d.site << 9);
    for (; at != keys.data() + keys.size() && (*at >> 9) < d.end(); ++at) {
        addOverlap(d.letter(), static_cast<std::uint8_t>(*at & 0xff), *at >> 9, (*at >> 9) + 1,
                   total);
    }
}

PairCount DifferenceCounter::countFast(std::size_t a, std::size_t b) const {
    if (alone_.size() != set_.taxa()) {
        return count(a, b);
    }
    Alone total = alone_[a];
    total.compared += alone_[b].compared;
    total.diffs += alone_[b].diffs;
    total.transitions += alone_[b].transitions;
    const std::span<const std::uint32_t> first(keys_.data() + keyStart_[a],
                                               keys_.data() + keyStart_[a + 1]);
    const std::span<const std::uint32_t> second(keys_.data() + keyStart_[b],
                                                keys_.data() + keyStart_[b + 1]);
    // The substitutions of both, in one pass: their sites hold one each.
    std::int64_t sameSite = 0;
    std::int64_t sameKey = 0;
    std::int64_t sharedTransitions = 0;
    std::size_t i = 0;
    std::size_t j = 0;
    // Whatever is left of one list when the other ends shares no site with it, and its counts are
    // in the sums already.
    while (i < first.size() && j < second.size()) {
        const std::uint32_t x = first[i];
        const std::uint32_t y = second[j];
        const std::uint32_t sx = x >> 9;
        const std::uint32_t sy = y >> 9;
        const bool site = sx == sy;
        // Equal keys mean the same site and letter; the transition bit follows from these two, so
        // it cannot tell them apart.
        const bool key = x == y;
        sameSite += site ? 1 : 0;
        sameKey += key ? 1 : 0;
        sharedTransitions += key ? (x >> 8) & 1 : 0;
        if (site && !key) {
            // Two letters at one site: a transition between them counts.
            const auto lx = static_cast<std::uint8_t>(x & 0xff);
            const auto ly = static_cast<std::uint8_t>(y & 0xff);
            // Takes off what each letter counted against the reference and adds what they count
            // against each other. Over a reference 'A', 'C' and 'T' each counted 0, yet the pair
            // is a transition under K2p: 1 - 0 - 0.
            total.transitions += ((rule(lx, ly) & kTransition) != 0 ? 1 : 0) -
                                 static_cast<std::int64_t>((x >> 8) & 1) -
                                 static_cast<std::int64_t>((y >> 8) & 1);
        }
        // On equal sites both indices move on; otherwise only the one at the lower site does.
        i += sx <= sy ? 1 : 0;
        j += sy <= sx ? 1 : 0;
    }
    // Each key was counted as a difference from the reference once per taxon. With 3 shared sites,
    // 2 of them with the same letter, 2 * 2 + 1 = 5 come off.
    total.diffs -= 2 * sameKey + (sameSite - sameKey);
    total.transitions -= 2 * sharedTransitions;
    addOtherOverlaps(a, b, total);
    return CountOf(reference_.back(), total);
}

// Covers the three kinds of overlap the merge of keys leaves: a's other stretches with b's keys,
// others with others, and b's others with a's keys. Each overlap must be corrected exactly once.
void DifferenceCounter::addOtherOverlaps(std::size_t a, std::size_t b, Alone& total) const {
    const std::span<const std::uint32_t> first(keys_.data() + keyStart_[a],
                                               keys_.data() + keyStart_[a + 1]);
    const std::span<const std::uint32_t> second(keys_.data() + keyStart_[b],
                                                keys_.data() + keyStart_[b + 1]);
    const std::span<const Difference> otherA(others_.data() + otherStart_[a],
                                             others_.data() + otherStart_[a + 1]);
    const std::span<const Difference> otherB(others_.data() + otherStart_[b],
                                             others_.data() + otherStart_[b + 1]);
    for (const Difference& d : otherA) {
        addOverlaps(d, second, total);
        for (const Difference& e : otherB) {
            const std::uint32_t from = std::max(d.site, e.site);
            const std::uint32_t to = std::min(d.end(), e.end());
            // Stretches that only touch share no site. The test also keeps to - from from wrapping
            // round, as both are unsigned.
            if (from < to) {
                addOverlap(d.letter(), e.letter(), from, to, total);
            }
        }
    }
    for (const Difference& e : otherB) {
        addOverlaps(e, first, total);
    }
}

// Turns the signed sums unsigned only once every correction is in, since the compared offset may
// be below zero until the reference's count is added.
PairCount DifferenceCounter::CountOf(std::int64_t referenceCompared, const Alone& total) {
    PairCount out;
    out.compared = static_cast<std::uint64_t>(referenceCompared + total.compared);
    out.diffs = static_cast<std::uint64_t>(total.diffs);
    out.transitions = static_cast<std::uint64_t>(total.transitions);
    return out;
}

DifferenceCounter::Row::Row(const DifferenceCounter& counter, bool reuse)
    : counter_(counter), at_(counter.set_.sites()), keySites_(counter.set_.sites() / 64 + 1, 0) {
    // Reuse needs the table prepareFast() fills. Without it counted_ stays empty, and count()
    // works each pair out afresh.
    if (reuse && counter.firstIdentical_.size() == counter.set_.taxa()) {
        counted_.resize(counter.set_.taxa());
        countedFor_.assign(counter.set_.taxa(), 0);
    }
}

// Touches only the sites the selected taxon covers, so changing taxa costs what its stretches span
// and not the whole alignment. Taking away must happen while selected_ still names the taxon laid
// out.
void DifferenceCounter::Row::layOut(bool on) {
    const DifferenceCounter& c = counter_;
    const std::size_t a = selected_;
    for (std::uint64_t k = c.keyStart_[a]; k < c.keyStart_[a + 1]; ++k) {
        const std::uint32_t site = c.keys_[k] >> 9;
        // Keys own the low half of the word and other stretches the high half, so each loop keeps
        // the half it does not write.
        at_[site] = (at_[site] & 0xffff0000U) | (on ? c.keys_[k] & 0x1ffU : 0U);
        keySites_[site / 64] = 0;
    }
    if (on) {
        // Bits are set in a second pass because several keys may share a word of 64 sites:
        // clearing and setting in one pass would lose the earlier ones.
        for (std::uint64_t k = c.keyStart_[a]; k < c.keyStart_[a + 1]; ++k) {
            const std::uint32_t site = c.keys_[k] >> 9;
            keySites_[site / 64] |= std::uint64_t{1} << (site % 64);
        }
    }
    for (std::uint64_t k = c.otherStart_[a]; k < c.otherStart_[a + 1]; ++k) {
        const Difference& d = c.others_[k];
        // Numbered from 1, as 0 means no stretch: the third stretch is stored as 3 << 16.
        const auto other = on ? static_cast<std::uint32_t>(k - c.otherStart_[a] + 1) << 16 : 0U;
        for (std::uint32_t site = d.site; site < d.end(); ++site) {
            at_[site] = (at_[site] & 0xffffU) | other;
        }
    }
}

void DifferenceCounter::Row::select(std::size_t a) {
    // Without prepared sums only the taxon is noted; any_ stays false, which sends count() through
    // countFast() to the plain count().
    if (counter_.alone_.size() != counter_.set_.taxa()) {
        selected_ = a;
        return;
    }
    if (any_ && laidOut_) {
        layOut(false);
    }
    selected_ = a;
    any_ = true;
    // Makes every stored count stale at once without clearing the table. It starts at 0 and is
    // raised before use, so the zeros in countedFor_ match no selection.
    ++selection_;
    // The other stretches' numbers take 16 bits.
    laidOut_ = counter_.otherStart_[a + 1] - counter_.otherStart_[a] < 0xffff;
    if (laidOut_) {
        layOut(true);
    }
}

PairCount DifferenceCounter::Row::count(std::size_t b) const {
    if (counted_.empty() || !any_) {
        return countLaidOut(b);
    }
    // The pair is counted for the first of b's identical taxa, and the others take that result.
    // This writes to the row from a const method, so a row must not be shared between threads.
    const std::uint32_t first = counter_.firstIdentical_[b];
    if (countedFor_[first] != selection_) {
        counted_[first] = countLaidOut(first);
        countedFor_[first] = selection_;
    }
    return counted_[first];
}

PairCount DifferenceCounter::Row::countLaidOut(std::size_t b) const {
    const DifferenceCounter& c = counter_;
    if (!any_ || !laidOut_) {
        return c.countFast(selected_, b);
    }
    const std::size_t a = selected_;
    const Difference* otherA = c.others_.data() + c.otherStart_[a];
    const std::size_t othersOfA = c.otherStart_[a + 1] - c.otherStart_[a];
    Alone total = c.alone_[a];
    total.compared += c.alone_[b].compared;
    total.diffs += c.alone_[b].diffs;
    total.transitions += c.alone_[b].transitions;
    // Each substitution of b looked up at its site: the lookups do not wait
    // on one another, as the steps of a merge do.
    std::uint32_t sameSite = 0;
    std::uint32_t sameKey = 0;
    std::uint32_t sharedTransitions = 0;
    std::uint32_t rare = 0;
    const std::uint32_t* keys = c.keys_.data() + c.keyStart_[b];
    const std::uint32_t* const keysEnd = c.keys_.data() + c.keyStart_[b + 1];
    for (const std::uint32_t* k = keys; k != keysEnd; ++k) {
        const std::uint32_t y = *k;
        const std::uint32_t here = at_[y >> 9];
        const std::uint32_t low = here & 0xffffU;
        const std::uint32_t key = low == (y & 0x1ffU) ? 1 : 0;
        const std::uint32_t site = low != 0 ? 1 : 0;
        sameSite += site;
        sameKey += key;
        // The shift leaves site bits above the transition bit; key is 0 or 1, so the mask keeps
        // the lowest bit alone.
        sharedTransitions += key & (y >> 8);
        // Gathers, without a branch, whether any key of b needs more than the plain counts, so
        // that the second pass is run only then.
        rare |= (here >> 16) | (site & (key ^ 1U));
    }
    if (rare != 0) {
        // Two letters at one site, or a key of b in another stretch of a.
        for (const std::uint32_t* k = keys; k != keysEnd; ++k) {
            const std::uint32_t y = *k;
            const std::uint32_t site = y >> 9;
            const std::uint32_t here = at_[site];
            const std::uint32_t low = here & 0xffffU;
            const auto ly = static_cast<std::uint8_t>(y & 0xff);
            if (low != 0 && low != (y & 0x1ffU)) {
                const auto lx = static_cast<std::uint8_t>(low & 0xff);
                total.transitions += ((c.rule(lx, ly) & kTransition) != 0 ? 1 : 0) -
                                     static_cast<std::int64_t>((low >> 8) & 1) -
                                     static_cast<std::int64_t>((y >> 8) & 1);
            }
            if ((here >> 16) != 0) {
                // Undoes the numbering from 1. Here b's single site falls in one of a's other
                // stretches, which the loop over b's other stretches below does not meet.
                c.addOverlap(otherA[(here >> 16) - 1].letter(), ly, site, site + 1, total);
            }
        }
    }
    // sameKey never exceeds sameSite, as equal low bits imply a key of a at the site, so the
    // unsigned subtraction cannot wrap.
    total.diffs -= static_cast<std::int64_t>(2 * sameKey + (sameSite - sameKey));
    total.transitions -= static_cast<std::int64_t>(2 * sharedTransitions);
    // The other stretches of b, against a's substitutions where a has any in
    // their sites, and against a's other stretches.
    const std::span<const std::uint32_t> keysOfA(c.keys_.data() + c.keyStart_[a],
                                                 c.keys_.data() + c.keyStart_[a + 1]);
    for (std::uint64_t k = c.otherStart_[b]; k < c.otherStart_[b + 1]; ++k) {
        const Difference& e = c.others_[k];
        bool keyed = false;
        // Looks for any key of a within the stretch, 64 sites at a time. For [70, 130) it reads
        // words 1 and 2, without the low 6 bits of the first and with only the low 2 of the last.
        for (std::uint32_t w = e.site / 64; w <= (e.end() - 1) / 64 && !keyed; ++w) {
            std::uint64_t bits = keySites_[w];
            if (w == e.site / 64) {
                bits &= ~std::uint64_t{0} << (e.site % 64);
            }
            // An end on a multiple of 64 takes in the whole last word; the mask would then be 0
            // and hide its keys.
            if (w == (e.end() - 1) / 64 && (e.end() % 64) != 0) {
                bits &= (std::uint64_t{1} << (e.end() % 64)) - 1;
            }
            keyed = bits != 0;
        }
        // The bits only spare the binary search where a has no key in the stretch; the corrections
        // themselves come from addOverlaps().
        if (keyed) {
            c.addOverlaps(e, keysOfA, total);
        }
        for (std::size_t m = 0; m < othersOfA; ++m) {
            const Difference& d = otherA[m];
            const std::uint32_t from = std::max(d.site, e.site);
            const std::uint32_t to = std::min(d.end(), e.end());
            if (from < to) {
                c.addOverlap(d.letter(), e.letter(), from, to, total);
            }
        }
    }
    return CountOf(c.reference_.back(), total);
}

}  // namespace tavlo
