/*
 * Checks the fast pair counter against a plain loop over the same rows, for each mix of input,
 * drop rule, case folding and instruction tier. A random matrix is built and copied, and the site
 * rules are applied to the copy, which the counter then reads. The plain loop applies the rules
 * itself, pair by pair, to the untouched original. Both must agree on a whole triangle, on blocks
 * of its rows and on a rectangle of later against earlier rows.
 */
#include "count/ruled_pair_counts.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "count/site_rules.h"
#include "plain_counts.h"
#include "printed_names.h"

namespace tavlo {

namespace {

struct Case {
    const char* name;
    std::size_t rows;
    std::size_t sites;
    const char* letters;
};

// Noisy copies of one ancestor, with runs of gaps that some rows share and
// every fourth row in small letters; cells past the site count hold junk.
SiteMatrix MakeMatrix(const Case& c) {
    // The seed depends only on the size, so all rules and tiers of a case meet the same matrix and
    // a failure can be repeated.
    std::mt19937_64 rng(c.rows * 131 + c.sites);
    const std::string letters = c.letters;
    std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    SiteMatrix m;
    m.reset(c.rows, c.sites);
    m.setSiteCount(c.sites);
    std::string ancestor(c.sites, 'A');
    for (char& cell : ancestor) {
        cell = letters[pick(rng)];
    }
    for (std::size_t r = 0; r < c.rows; ++r) {
        char* row = m.row(r);
        // The share of cells drawn anew, in percent: 0 for row 0, then 29, 58, 87, and 26 for row
        // 4. Pairs thus range from close to nearly unrelated.
        const int noise = static_cast<int>(r * 29 % 90);
        for (std::size_t i = 0; i < c.sites; ++i) {
            char cell = percent(rng) < noise ? letters[pick(rng)] : ancestor[i];
            // A gap run fills the first 9 cells of a stretch of 40. Row 0 has them at sites 0 to 8
            // and 200 to 208, and so do rows 5, 10 and so on.
            if ((i / 40 + r) % 5 == 0 && i % 40 < 9) {
                cell = '-';
            }
            if (r % 4 == 1 && cell >= 'A' && cell <= 'Z') {
                cell = static_cast<char>(cell - 'A' + 'a');
            }
            row[i] = cell;
        }
        for (std::size_t i = c.sites; i < m.stride(); ++i) {
            // Some of this junk looks like letters: with 11 or more letters to pick from, index 10
            // gives 70, which is F. A scan for protein that ran past the site count could be
            // misled by it.
            row[i] = static_cast<char>(pick(rng) * 7);
        }
    }
    return m;
}

// Copies the cells up to the site count and no further. The rules are applied to this copy, so the
// plain loop can still read the original letters.
SiteMatrix Copy(const SiteMatrix& m) {
    SiteMatrix copy;
    copy.reset(m.rows(), m.siteCount());
    copy.setSiteCount(m.siteCount());
    for (std::size_t r = 0; r < m.rows(); ++r) {
        std::copy(m.row(r), m.row(r) + m.siteCount(), copy.row(r));
    }
    return copy;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"Dna", 19, 130, "ACGT"},
    {"DnaAmbiguous", 37, 1000, "ACGTACGTRYKMN?U"},
    {"Protein", 21, 300, "ACDEFGHIKLMNPQRSTVWYXBZ"},
    // Large enough for several threads, tiles and chunks of the kernels.
    {"DnaThreaded", 70, 30001, "ACGTACGTACGTNRY?"},
};

class RuledPairCounterTest
    : public testing::TestWithParam<std::tuple<Case, SiteDrop, bool, InstructionTier>> {};

TEST_P(RuledPairCounterTest, EqualsPlainLoopUnderEveryRule) {
    const auto& [c, drop, ignoreCase, tier] = GetParam();
    if (!ProcessorRuns(tier)) {
        GTEST_SKIP() << "the processor lacks the " << TierName(tier) << " instructions";
    }
    const SiteMatrix original = MakeMatrix(c);
    const bool protein = ReadsAsProtein(original, 1);
    // The case's name decides what is expected, so renaming "Protein" breaks this check.
    EXPECT_EQ(protein, std::string(c.name) == "Protein");
    const SiteRules rules{ignoreCase, drop, DistanceModel::K2p};
    SiteMatrix ruled = Copy(original);
    const RuledSites sites = ApplySiteRules(ruled, rules, protein, 3);
    const Spreading everyCountThreaded{0, 0, 5};
    RuledPairCounter counter(ruled, sites, 3, tier, everyCountThreaded);

    // The whole triangle, then blocks of uneven size as the distance pass
    // asks for them.
    const std::vector<std::size_t> cuts{0, c.rows / 3, c.rows / 3 + 1, c.rows};
    // With 19 rows these are 0 to 19, 0 to 6, 6 to 7 and 7 to 19: the whole, then parts that
    // include a block of a single row.
    const std::vector<std::pair<std::size_t, std::size_t>> blocks{
        {0, c.rows}, {cuts[0], cuts[1]}, {cuts[1], cuts[2]}, {cuts[2], cuts[3]}};
    PairCounts counts;
    for (const auto& [first, last] : blocks) {
        counter.countRows(first, last, counts);
        for (std::size_t e = first; e < last; ++e) {
            // Each row is paired with all rows before it, also those before the block, and never
            // with itself.
            for (std::size_t j = 0; j < e; ++j) {
                const PairCount want =
                    CountPairPlain(original.row(e), original.row(j), c.sites, rules, protein);
                // Offsets count from the block's first row, so the same pair lies elsewhere in
                // another block.
                ASSERT_EQ(counts[TriangleOffset(first, e, j)], want)
                    << "pair " << e << ", " << j << " in rows " << first << " to " << last;
            }
        }
    }
    // The rows cut in two sets, as a run against a database counts them:
    // later rows [cut, rows) against earlier rows [1, cut).
    const std::size_t cut = std::max<std::size_t>(c.rows / 3, 1);
    counter.countRectangle(cut, c.rows, 1, cut, counts);
    // With 19 rows the cut is 6, which gives 13 later rows against 5 earlier ones, or 65 counts.
    // Row 0 stays out, so the earlier range does not start at zero.
    ASSERT_EQ(counts.size(), (c.rows - cut) * (cut - 1));
    for (std::size_t j = 1; j < cut; ++j) {
        for (std::size_t e = cut; e < c.rows; ++e) {
            const PairCount want =
                CountPairPlain(original.row(e), original.row(j), c.sites, rules, protein);
            ASSERT_EQ(counts[RectangleOffset(cut, 1, c.rows - cut, e, j)], want)
                << "pair " << e << ", " << j << " of the rectangle";
        }
    }
}

std::string NameOf(const testing::TestParamInfo<RuledPairCounterTest::ParamType>& info) {
    // Indexed by the value of SiteDrop, so the order must follow the enumeration. Underscores are
    // used because test names may not hold hyphens.
    const std::array<const char*, 5> drops = {"both_gaps", "any_gap", "non_acgt", "ambiguous",
                                              "none"};
    return std::string(std::get<0>(info.param).name) + "_" +
           drops[static_cast<std::size_t>(std::get<1>(info.param))] +
           (std::get<2>(info.param) ? "_folded" : "") + "_" + TierName(std::get<3>(info.param));
}

// 4 cases, 5 drop rules, 2 case settings and 4 tiers make 160 tests.
INSTANTIATE_TEST_SUITE_P(Rules, RuledPairCounterTest,
                         testing::Combine(testing::ValuesIn(kCases),
                                          testing::Values(SiteDrop::BothGaps, SiteDrop::AnyGap,
                                                          SiteDrop::NonAcgt, SiteDrop::Ambiguous,
                                                          SiteDrop::None),
                                          testing::Bool(), testing::ValuesIn(kAllTiers)),
                         NameOf);

}  // namespace
}  // namespace tavlo
