#include "sparse/close_pair_search.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <mutex>
#include <span>

#include "base/parallel_for.h"
#include "sparse/identical_taxa.h"

namespace tavlo {

namespace {

constexpr std::size_t kWindows = 256;
using WindowMask = std::array<std::uint64_t, kWindows / 64>;

// Taxa fall in tiers by their drop windows: none, 1, 2, 3-4, 5-8, ... 129-256.
constexpr std::size_t kTiers = 10;

// The set bits of a word, without asking for the processor's instruction,
// which the portable build may not use.
inline std::uint64_t Bits(std::uint64_t x) {
    x -= (x >> 1) & 0x5555555555555555ULL;
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    return (x * 0x0101010101010101ULL) >> 56;
}

std::size_t TierOf(std::size_t dropWindows) {
    return dropWindows == 0 ? 0 : static_cast<std::size_t>(std::bit_width(dropWindows - 1)) + 1;
}

// The most drop windows of a taxon in a tier.
std::size_t TierWindows(std::size_t tier) { return tier == 0 ? 0 : std::size_t{1} << (tier - 1); }

void Mark(WindowMask& mask, std::size_t window) {
    mask[window / 64] |= std::uint64_t{1} << (window % 64);
}

// Windows of `keys` outside `drops`.
std::uint64_t Outside(const WindowMask& keys, const WindowMask& drops) {
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        n += Bits(keys[i] & ~drops[i]);
    }
    return n;
}

// One group of identical taxa, represented by its first.
struct Group {
    std::uint32_t taxon = 0;
    std::uint32_t keys = 0;  // its keys, from keyStart in the ranks
    std::uint64_t keyStart = 0;
    WindowMask drops{};
    WindowMask keyWindows{};
    std::uint8_t tier = 0;
    // The most keys in any TierWindows(t) windows, for every tier t.
    std::array<std::uint32_t, kTiers> top{};
};

// Windows where one of two taxa has keys and the other none, while neither
// drops a site: each holds at least one difference of the pair.
std::uint64_t KeyedAlone(const Group& a, const Group& b) {
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < a.drops.size(); ++i) {
        n += Bits((a.keyWindows[i] ^ b.keyWindows[i]) & ~(a.drops[i] | b.drops[i]));
    }
    return n;
}

struct Groups {
    std::vector<Group> list;                 // by first taxon
    std::vector<std::uint32_t> memberStart;  // list.size() + 1 offsets into members
    std::vector<std::uint32_t> members;      // taxa of each group, ascending
};

Groups GroupIdentical(const DifferenceSet& set, unsigned threads) {
    const std::size_t taxa = set.taxa();
    const std::vector<std::uint32_t> first = FirstIdentical(set, threads);
    Groups g;
    std::vector<std::uint32_t> groupOf(taxa);
    for (std::size_t t = 0; t < taxa; ++t) {
        if (first[t] == t) {
            groupOf[t] = static_cast<std::uint32_t>(g.list.size());
            g.list.push_back(Group{static_cast<std::uint32_t>(t)});
        }
    }
    g.memberStart.assign(g.list.size() + 1, 0);
    for (std::size_t t = 0; t < taxa; ++t) {
        ++g.memberStart[groupOf[first[t]] + 1];
    }
    for (std::size_t i = 0; i < g.list.size(); ++i) {
        g.memberStart[i + 1] += g.memberStart[i];
    }
    g.members.resize(taxa);
    std::vector<std::uint32_t> fill(g.memberStart.begin(), g.memberStart.end() - 1);
    for (std::size_t t = 0; t < taxa; ++t) {
        g.members[fill[groupOf[first[t]]]++] = static_cast<std::uint32_t>(t);
    }
    return g;
}

// The keys of every group as ranks, rarest first, and their windows.
class KeyIndex {
public:
    KeyIndex(const DifferenceCounter& counter, Groups& groups, unsigned threads)
        : counter_(counter), set_(counter.set()) {
        const std::size_t sites = set_.sites();
        windowSites_ = std::max<std::size_t>(1, (sites + kWindows - 1) / kWindows);
        letters_.fill(-1);
        for (std::size_t c = 0; c < 256; ++c) {
            if (IsKeyLetter(static_cast<std::uint8_t>(c))) {
                letters_[c] = letterCount_++;
            }
        }
        std::vector<std::atomic<std::uint32_t>> holders(sites * letterCount_);
        std::vector<std::uint32_t> keyCounts(groups.list.size());
        ParallelFor(threads, groups.list.size(), [&](std::size_t i) {
            std::uint32_t n = 0;
            for (const Difference& d : set_.of(groups.list[i].taxon)) {
                if (IsKey(d)) {
                    holders[IdOf(d)].fetch_add(1, std::memory_order_relaxed);
                    ++n;
                }
            }
            keyCounts[i] = n;
        });
        // Ranks: keys held by fewer groups first.
        std::vector<std::uint32_t> held;
        for (std::size_t id = 0; id < holders.size(); ++id) {
            if (holders[id].load(std::memory_order_relaxed) > 0) {
                held.push_back(static_cast<std::uint32_t>(id));
            }
        }
        std::sort(held.begin(), held.end(), [&](std::uint32_t a, std::uint32_t b) {
            const std::uint32_t ha = holders[a].load(std::memory_order_relaxed);
            const std::uint32_t hb = holders[b].load(std::memory_order_relaxed);
            return ha != hb ? ha < hb : a < b;
        });
        rankOf_.assign(holders.size(), 0);
        for (std::size_t r = 0; r < held.size(); ++r) {
            rankOf_[held[r]] = static_cast<std::uint32_t>(r);
        }
        keyRanks_ = held.size();
        std::uint64_t at = 0;
        for (std::size_t i = 0; i < groups.list.size(); ++i) {
            groups.list[i].keyStart = at;
            groups.list[i].keys = keyCounts[i];
            at += keyCounts[i];
        }
        ranks_.resize(at);
        ParallelFor(threads, groups.list.size(), [&](std::size_t i) { describe(groups.list[i]); });
    }

    [[nodiscard]] std::span<const std::uint32_t> ranks(const Group& g) const {
        return {ranks_.data() + g.keyStart, g.keys};
    }
    [[nodiscard]] std::size_t keyRanks() const { return keyRanks_; }

private:
    // Only single sites of nucleotide letters are keys: a run of the same
    // letter in the other taxon would hold it without sharing the key.
    [[nodiscard]] bool IsKeyLetter(std::uint8_t c) const {
        return !RunsOf(c) && !counter_.dropsAlone(c);
    }
    [[nodiscard]] bool IsKey(const Difference& d) const {
        return d.length() == 1 && letters_[d.letter()] >= 0 &&
               !counter_.dropsAlone(static_cast<std::uint8_t>(set_.reference()[d.site]));
    }
    [[nodiscard]] std::size_t IdOf(const Difference& d) const {
        return std::size_t{d.site} * letterCount_ + static_cast<std::size_t>(letters_[d.letter()]);
    }

    void describe(Group& g) const {
        std::array<std::uint32_t, kWindows> perWindow{};
        std::uint32_t* out = ranks_.data() + g.keyStart;
        for (const Difference& d : set_.of(g.taxon)) {
            if (IsKey(d)) {
                *out++ = rankOf_[IdOf(d)];
                const std::size_t w = d.site / windowSites_;
                ++perWindow[w];
                Mark(g.keyWindows, w);
            } else if (counter_.dropsAlone(d.letter())) {
                for (std::size_t w = d.site / windowSites_; w <= (d.end() - 1) / windowSites_;
                     ++w) {
                    Mark(g.drops, w);
                }
            }
        }
        std::sort(ranks_.data() + g.keyStart, out);
        std::size_t dropWindows = 0;
        for (const std::uint64_t word : g.drops) {
            dropWindows += static_cast<std::size_t>(std::popcount(word));
        }
        g.tier = static_cast<std::uint8_t>(TierOf(dropWindows));
        std::sort(perWindow.begin(), perWindow.end(), std::greater<>());
        std::uint32_t sum = 0;
        std::size_t taken = 0;
        for (std::size_t t = 0; t < kTiers; ++t) {
            for (; taken < TierWindows(t); ++taken) {
                sum += perWindow[taken];
            }
            g.top[t] = sum;
        }
    }

    const DifferenceCounter& counter_;
    const DifferenceSet& set_;
    std::size_t windowSites_ = 1;
    std::array<int, 256> letters_{};
    std::size_t letterCount_ = 0;
    std::vector<std::uint32_t> rankOf_;
    std::size_t keyRanks_ = 0;
    mutable std::vector<std::uint32_t> ranks_;
};

// The first keys of a group that a pair within `most` shares, when it
// shares any, against taxa of `tier`.
std::size_t PrefixOf(const Group& g, std::size_t tier, std::uint64_t most) {
    return static_cast<std::size_t>(std::min<std::uint64_t>(g.keys, most + g.top[tier] + 1));
}

// True when a pair of `g` with a taxon of `tier` may share no key and still
// be within `most`.
bool MayShareNone(const Group& g, std::size_t tier, std::uint64_t most) {
    return g.keys <= most + g.top[tier];
}

// A number of its own for every pass of every search, for the marks of the
// groups found, which the threads keep from one search to the next.
std::uint64_t NextPass() {
    static std::atomic<std::uint64_t> passes{0};
    return passes.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

void ForEachClosePair(const DifferenceCounter& counter, std::uint64_t most, unsigned threads,
                      const std::function<void(std::uint32_t, std::uint32_t)>& visit,
                      SearchTally* tally) {
    threads = ResolveThreads(threads);
    // Past the keys any taxon has, a larger limit prunes nothing more.
    most = std::min<std::uint64_t>(most, std::uint64_t{1} << 32);
    const DifferenceSet& set = counter.set();
    Groups groups = GroupIdentical(set, threads);
    const KeyIndex keys(counter, groups, threads);
    const std::size_t count = groups.list.size();
    std::array<std::vector<std::uint32_t>, kTiers> byTier;
    for (std::size_t i = 0; i < count; ++i) {
        byTier[groups.list[i].tier].push_back(static_cast<std::uint32_t>(i));
    }
    // Close pairs of groups, as (later group, earlier group).
    std::vector<std::uint64_t> close;
    std::mutex closeLock;
    std::atomic<std::size_t> candidates{0};
    std::vector<std::uint32_t> postingStart;
    std::vector<std::uint32_t> postings;
    for (std::size_t ta = 0; ta < kTiers; ++ta) {
        for (std::size_t tb = ta; tb < kTiers; ++tb) {
            const std::vector<std::uint32_t>& as = byTier[ta];
            const std::vector<std::uint32_t>& bs = byTier[tb];
            if (as.empty() || bs.empty()) {
                continue;
            }
            // The first keys of every group of tier tb, by key.
            postingStart.assign(keys.keyRanks() + 1, 0);
            for (const std::uint32_t b : bs) {
                const Group& g = groups.list[b];
                for (const std::uint32_t r : keys.ranks(g).first(PrefixOf(g, ta, most))) {
                    ++postingStart[r + 1];
                }
            }
            for (std::size_t r = 0; r < keys.keyRanks(); ++r) {
                postingStart[r + 1] += postingStart[r];
            }
            postings.resize(postingStart.back());
            {
                std::vector<std::uint32_t> fill(postingStart.begin(), postingStart.end() - 1);
                for (const std::uint32_t b : bs) {
                    const Group& g = groups.list[b];
                    for (const std::uint32_t r : keys.ranks(g).first(PrefixOf(g, ta, most))) {
                        postings[fill[r]++] = b;
                    }
                }
            }
            std::vector<std::uint32_t> shareNone;
            for (const std::uint32_t b : bs) {
                if (MayShareNone(groups.list[b], ta, most)) {
                    shareNone.push_back(b);
                }
            }
            constexpr std::size_t kChunk = 256;
            const std::uint64_t pass = NextPass();
            ParallelFor(threads, (as.size() + kChunk - 1) / kChunk, [&](std::size_t c) {
                // The last taxon of this pass that found each group, so that a
                // group found through several keys is counted once.
                thread_local std::vector<std::uint64_t> foundBy;
                if (foundBy.size() < count) {
                    foundBy.assign(count, 0);
                }
                std::vector<std::uint32_t> found;
                std::vector<std::uint64_t> kept;
                std::size_t counted = 0;
                DifferenceCounter::Row row(counter);
                for (std::size_t k = c * kChunk; k < std::min(as.size(), (c + 1) * kChunk); ++k) {
                    const std::uint32_t a = as[k];
                    const Group& ga = groups.list[a];
                    bool selected = false;
                    // Within one tier each pair is taken from its earlier group.
                    const std::uint32_t least = ta == tb ? a + 1 : 0;
                    found.clear();
                    const std::uint64_t stamp = pass << 32 | a;
                    const auto take = [&](std::uint32_t b) {
                        if (b >= least && foundBy[b] != stamp) {
                            foundBy[b] = stamp;
                            found.push_back(b);
                        }
                    };
                    for (const std::uint32_t r : keys.ranks(ga).first(PrefixOf(ga, tb, most))) {
                        for (std::uint32_t p = postingStart[r]; p < postingStart[r + 1]; ++p) {
                            take(postings[p]);
                        }
                    }
                    if (MayShareNone(ga, tb, most)) {
                        for (const std::uint32_t b : shareNone) {
                            const Group& gb = groups.list[b];
                            if (Outside(ga.keyWindows, gb.drops) <= most &&
                                Outside(gb.keyWindows, ga.drops) <= most) {
                                take(b);
                            }
                        }
                    }
                    for (const std::uint32_t b : found) {
                        const Group& gb = groups.list[b];
                        if (KeyedAlone(ga, gb) > most) {
                            continue;
                        }
                        ++counted;
                        if (!selected) {
                            row.select(ga.taxon);
                            selected = true;
                        }
                        if (row.count(gb.taxon).diffs <= most) {
                            const std::uint32_t later = std::max(a, b);
                            const std::uint32_t earlier = std::min(a, b);
                            kept.push_back(std::uint64_t{later} << 32 | earlier);
                        }
                    }
                }
                candidates.fetch_add(counted, std::memory_order_relaxed);
                const std::lock_guard<std::mutex> lock(closeLock);
                close.insert(close.end(), kept.begin(), kept.end());
            });
        }
    }
    if (tally != nullptr) {
        tally->groups = count;
        tally->candidates = candidates.load();
    }
    // Every pair of taxa of two close groups, and of one group, is close.
    // They are handed out taxon by taxon in the lower triangle's order, so
    // that what is held grows with the close groups, not with the pairs.
    std::vector<std::uint32_t> groupOf(set.taxa());
    for (std::uint32_t g = 0; g < count; ++g) {
        for (std::uint32_t m = groups.memberStart[g]; m < groups.memberStart[g + 1]; ++m) {
            groupOf[groups.members[m]] = g;
        }
    }
    std::vector<std::uint32_t> nearStart(count + 1, 0);
    for (const std::uint64_t p : close) {
        ++nearStart[(p >> 32) + 1];
        ++nearStart[(p & 0xffffffffU) + 1];
    }
    for (std::size_t g = 0; g < count; ++g) {
        nearStart[g + 1] += nearStart[g];
    }
    std::vector<std::uint32_t> near(nearStart.back());
    {
        std::vector<std::uint32_t> fill(nearStart.begin(), nearStart.end() - 1);
        for (const std::uint64_t p : close) {
            const auto later = static_cast<std::uint32_t>(p >> 32);
            const auto earlier = static_cast<std::uint32_t>(p & 0xffffffffU);
            near[fill[later]++] = earlier;
            near[fill[earlier]++] = later;
        }
    }
    close.clear();
    close.shrink_to_fit();
    std::vector<std::uint32_t> partners;
    const auto addEarlier = [&](std::uint32_t g, std::uint32_t taxon) {
        for (std::uint32_t m = groups.memberStart[g];
             m < groups.memberStart[g + 1] && groups.members[m] < taxon; ++m) {
            partners.push_back(groups.members[m]);
        }
    };
    for (std::uint32_t e = 1; e < set.taxa(); ++e) {
        const std::uint32_t g = groupOf[e];
        partners.clear();
        addEarlier(g, e);
        for (std::uint32_t k = nearStart[g]; k < nearStart[g + 1]; ++k) {
            addEarlier(near[k], e);
        }
        std::sort(partners.begin(), partners.end());
        for (const std::uint32_t j : partners) {
            visit(e, j);
        }
    }
}

std::vector<TaxonPair> FindClosePairs(const DifferenceCounter& counter, std::uint64_t most,
                                      unsigned threads, SearchTally* tally) {
    std::vector<TaxonPair> out;
    ForEachClosePair(
        counter, most, threads,
        [&out](std::uint32_t later, std::uint32_t earlier) {
            out.push_back({later, earlier});
        },
        tally);
    return out;
}

}  // namespace tavlo
