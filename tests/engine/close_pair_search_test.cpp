/*
 * Holds FindClosePairs to plain counting under the same site rules. In each test the rows are
 * recoded into a DifferenceSet, a DifferenceCounter is built on it, and both the search and the
 * count of every pair use that counter. The two must give the same pairs in the same order, by
 * later taxon and then earlier. Where a SearchTally is passed, it shows that the search also saved
 * work, by grouping identical rows or comparing fewer candidates.
 */
#include "sparse/close_pair_search.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <tuple>
#include <vector>

#include "count/site_rules.h"
#include "low_diversity_rows.h"

namespace tavlo {

namespace {

// The limit is inclusive, and each pair appears once with the later taxon first, so n taxa cost
// n(n-1)/2 counts. The order of these loops is the order the search must return.
std::vector<TaxonPair> EveryPairWithin(const DifferenceCounter& counter, std::uint64_t most) {
    std::vector<TaxonPair> out;
    for (std::size_t e = 1; e < counter.set().taxa(); ++e) {
        for (std::size_t j = 0; j < e; ++j) {
            if (counter.count(e, j).diffs <= most) {
                out.push_back({static_cast<std::uint32_t>(e), static_cast<std::uint32_t>(j)});
            }
        }
    }
    return out;
}

// Keeps the order of the pairs, so comparing two such texts also catches a wrong order, and a
// failure prints the pairs themselves.
std::string Shown(const std::vector<TaxonPair>& pairs) {
    std::string text;
    for (const TaxonPair& p : pairs) {
        text += std::to_string(p.later) + "-" + std::to_string(p.earlier) + " ";
    }
    return text;
}

class ClosePairSearchTest : public testing::TestWithParam<std::tuple<SiteDrop, bool>> {};

TEST_P(ClosePairSearchTest, FindsEveryPairThatCountingAllFinds) {
    const auto& [drop, ignoreCase] = GetParam();
    const SiteRules rules{ignoreCase, drop, DistanceModel::P};
    for (const std::size_t sites : {5, 600, 3000}) {
        std::vector<std::string> rows = LowDiversityRows(300, sites, sites + 3);
        // Identical copies, which the search groups.
        for (std::size_t r = 0; r < 30; ++r) {
            // Copies rows 0, 7, 14 and so on up to 203. All lie below 300, so each copy is of an
            // original row and not of another copy.
            rows.push_back(rows[r * 7 % rows.size()]);
        }
        const DifferenceSet set = DifferenceSetOf(rows).recoded(SiteCode(rules, false));
        const DifferenceCounter counter(set, rules);
        for (const std::uint64_t most : {0, 1, 3, 8, 40}) {
            SearchTally tally;
            const std::vector<TaxonPair> found = FindClosePairs(counter, most, 3, &tally);
            const std::vector<TaxonPair> want = EveryPairWithin(counter, most);
            ASSERT_EQ(Shown(found), Shown(want)) << sites << " sites, at most " << most;
            // At least 30 of the 330 rows repeat another, so grouping must leave fewer groups than
            // rows.
            EXPECT_LT(tally.groups, rows.size());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, ClosePairSearchTest,
                         testing::Combine(testing::Values(SiteDrop::BothGaps, SiteDrop::AnyGap,
                                                          SiteDrop::NonAcgt, SiteDrop::Ambiguous,
                                                          SiteDrop::None),
                                          testing::Bool()));

// A sample the size of a lab's week: 2,000 genomes, every pair counted
// against the search, under the rule surveillance uses and the default.
TEST(ClosePairSearch, FindsEveryClosePairOfTwoThousandGenomes) {
    const std::vector<std::string> rows = LowDiversityRows(2000, 1500, 29);
    for (const SiteRules rules : {SiteRules{true, SiteDrop::NonAcgt, DistanceModel::P},
                                  SiteRules{false, SiteDrop::BothGaps, DistanceModel::K2p}}) {
        const DifferenceSet set = DifferenceSetOf(rows).recoded(SiteCode(rules, false));
        const DifferenceCounter counter(set, rules);
        // Every pair's differences, counted once for all the limits.
        std::vector<std::uint64_t> diffs;
        for (std::size_t e = 1; e < rows.size(); ++e) {
            for (std::size_t j = 0; j < e; ++j) {
                diffs.push_back(counter.count(e, j).diffs);
            }
        }
        for (const std::uint64_t most : {2, 5, 12}) {
            std::vector<TaxonPair> want;
            // Must start again for each limit and step once per pair, in the order diffs was
            // filled: pair (e, j) sits at e(e-1)/2 + j, so (3, 1) is at 4.
            std::size_t at = 0;
            for (std::size_t e = 1; e < rows.size(); ++e) {
                for (std::size_t j = 0; j < e; ++j) {
                    if (diffs[at++] <= most) {
                        want.push_back(
                            {static_cast<std::uint32_t>(e), static_cast<std::uint32_t>(j)});
                    }
                }
            }
            SearchTally tally;
            const std::vector<TaxonPair> found = FindClosePairs(counter, most, 4, &tally);
            // Compared without printing the pairs, as there may be very many; the two sizes are
            // shown instead.
            ASSERT_TRUE(found == want)
                << most << ": " << found.size() << " found, " << want.size() << " within";
            // The search compares far fewer pairs than there are.
            EXPECT_LT(tally.candidates, diffs.size() / 4);
        }
    }
}

// Pairs within the limit that share no key: two taxa near the reference with
// substitutions of their own, and two far from it whose unknown runs hide
// each other's substitutions.
TEST(ClosePairSearch, FindsPairsThatShareNoKey) {
    const std::size_t sites = 4000;
    std::string ref(sites, 'A');
    for (std::size_t s = 0; s < sites; ++s) {
        ref[s] = "ACGT"[(s * 7 + s / 3) % 4];
    }
    // Works on a copy of the row and changes n sites, step apart. A becomes C and any other letter
    // becomes A, so each touched site truly differs. The last site, from + (n - 1) * step, must
    // lie within the row.
    const auto changed = [&](std::string row, std::size_t from, std::size_t step, int n) {
        for (int k = 0; k < n; ++k) {
            char& c = row[from + static_cast<std::size_t>(k) * step];
            c = c == 'A' ? 'C' : 'A';
        }
        return row;
    };
    std::vector<std::string> rows{ref};
    rows.push_back(changed(ref, 10, 100, 2));   // 1: near, 2 of its own
    rows.push_back(changed(ref, 2050, 97, 3));  // 2: near, 3 others: 5 from 1
    std::string far1 = changed(ref, 100, 20, 40);
    // The 40 changes of far1 lie at sites 100 to 880, inside far2's N run of 50 to 1049. Those of
    // far2 lie at 2100 to 2880, inside far1's run of 2000 to 3499. NonAcgt drops all these sites,
    // which leaves 0 differences.
    far1.replace(2000, 1500, 1500, 'N');
    std::string far2 = changed(ref, 2100, 20, 40);
    far2.replace(50, 1000, 1000, 'N');
    rows.push_back(far1);  // 3
    rows.push_back(far2);  // 4: 0 differences from 3 where both are known
    // Filler far from all of them.
    for (int r = 0; r < 50; ++r) {
        // The starts 5 to 54 are less than one step of 61 apart, so no two fillers change the same
        // site and any two differ at 60.
        rows.push_back(changed(ref, 5 + static_cast<std::size_t>(r), 61, 30));
    }
    const SiteRules rules{false, SiteDrop::NonAcgt, DistanceModel::P};
    const DifferenceSet set = DifferenceSetOf(rows).recoded(SiteCode(rules, false));
    const DifferenceCounter counter(set, rules);
    // Confirms the construction before the search is judged; 5 is also the limit used below, so
    // this pair sits right on it.
    ASSERT_EQ(counter.count(2, 1).diffs, 5U);
    ASSERT_EQ(counter.count(4, 3).diffs, 0U);
    const std::vector<TaxonPair> found = FindClosePairs(counter, 5, 2);
    EXPECT_EQ(Shown(found), Shown(EveryPairWithin(counter, 5)));
    EXPECT_NE(Shown(found).find("2-1 "), std::string::npos);
    EXPECT_NE(Shown(found).find("4-3 "), std::string::npos);
}

}  // namespace
}  // namespace tavlo
