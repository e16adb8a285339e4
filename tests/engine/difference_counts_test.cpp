/*
 * Checks that pair counts taken from a difference set equal those of the plain count under each
 * combination of the rules listed at the end. Each round makes one set by recoding an existing set
 * and another from rows recoded beforehand, then compares every pair through the general, fast and
 * row paths. The unrecoded rows and set stay at hand, because the plain count and the check of the
 * cells work on the original characters.
 */
#include "sparse/difference_counts.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "count/site_rules.h"
#include "low_diversity_rows.h"
#include "plain_counts.h"
#include "sparse/difference_set.h"

namespace tavlo {

namespace {

using RuleCase = std::tuple<SiteDrop, bool, DistanceModel>;

class DifferenceCountsTest : public testing::TestWithParam<RuleCase> {};

TEST_P(DifferenceCountsTest, EqualsPlainCountsOfTheSites) {
    const auto& [drop, ignoreCase, model] = GetParam();
    const SiteRules rules{ignoreCase, drop, model};
    for (const std::size_t sites : {1, 7, 300, 2000}) {
        const std::vector<std::string> rows = LowDiversityRows(40, sites, sites * 7 + 1);
        const DifferenceSet raw = DifferenceSetOf(rows);
        const CodeTable code = SiteCode(rules, false);
        const DifferenceSet set = raw.recoded(code);
        // The set made from the recoded cells counts the same.
        std::vector<std::string> recodedRows = rows;
        for (std::string& row : recodedRows) {
            for (char& c : row) {
                // The cast keeps a char above 127 from becoming a negative index where char is
                // signed.
                c = static_cast<char>(code[static_cast<std::uint8_t>(c)]);
            }
        }
        const DifferenceSet direct = DifferenceSetOf(recodedRows);
        DifferenceCounter counter(set, rules);
        // Comes before the countFast calls on this counter; directCounter is not prepared and is
        // asked only through count.
        counter.prepareFast(3);
        const DifferenceCounter directCounter(direct, rules);
        DifferenceCounter::Row row(counter);
        DifferenceCounter::Row reusing(counter, true);
        for (std::size_t a = 0; a < rows.size(); ++a) {
            row.select(a);
            reusing.select(a);
            std::string cells;
            raw.appendCells(a, cells);
            ASSERT_EQ(cells, rows[a]);
            // b takes all 40 rows, so a pair is counted in both orders and each row also against
            // itself.
            for (std::size_t b = 0; b < rows.size(); ++b) {
                PairCount want =
                    CountPairPlain(rows[a].data(), rows[b].data(), sites, rules, false);
                // The difference counters are expected to report zero transitions outside K2p, so
                // the field is cleared before whole PairCounts are compared.
                if (model != DistanceModel::K2p) {
                    want.transitions = 0;
                }
                ASSERT_EQ(counter.count(a, b), want) << sites << " sites, pair " << a << ", " << b;
                ASSERT_EQ(counter.countFast(a, b), want)
                    << sites << " sites, pair " << a << ", " << b << ", fast";
                ASSERT_EQ(row.count(b), want)
                    << sites << " sites, pair " << a << ", " << b << ", row";
                ASSERT_EQ(directCounter.count(a, b), want)
                    << sites << " sites, pair " << a << ", " << b;
            }
        }
    }
}

// Five drops, two case settings and two models make 5 * 2 * 2 = 20 cases.
INSTANTIATE_TEST_SUITE_P(Rules, DifferenceCountsTest,
                         testing::Combine(testing::Values(SiteDrop::BothGaps, SiteDrop::AnyGap,
                                                          SiteDrop::NonAcgt, SiteDrop::Ambiguous,
                                                          SiteDrop::None),
                                          testing::Bool(),
                                          testing::Values(DistanceModel::P, DistanceModel::K2p)));

}  // namespace
}  // namespace tavlo
