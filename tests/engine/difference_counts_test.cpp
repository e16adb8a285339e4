#include "sparse/difference_counts.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "count/site_rules.h"
#include "plain_counts.h"
#include "sparse/difference_set.h"

namespace tavlo {

namespace {

// Copies of a few ancestors with substitutions, runs of N, '?' and gaps
// (some shared, some overlapping), small letters, U and ambiguity codes:
// every kind of stretch and every overlap of two stretches.
std::vector<std::string> MakeRows(std::size_t rows, std::size_t sites, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    const std::string bases = "ACGT";
    const std::string others = "NRYKM?-Uacgtn*X";
    std::uniform_int_distribution<std::size_t> site(0, sites - 1);
    std::uniform_int_distribution<std::size_t> base(0, bases.size() - 1);
    std::uniform_int_distribution<std::size_t> other(0, others.size() - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<std::string> out;
    std::string root(sites, 'A');
    for (char& c : root) {
        c = bases[base(rng)];
    }
    // The reference itself holds runs, so that other rows hold its
    // characters inside their runs.
    root.replace(sites / 3, sites / 10, sites / 10, 'N');
    root.replace(sites / 2, 4, 4, '-');
    out.push_back(root);
    for (std::size_t r = 1; r < rows; ++r) {
        std::string row = out[std::uniform_int_distribution<std::size_t>(0, r - 1)(rng)];
        for (int k = percent(rng) % 6; k > 0; --k) {
            row[site(rng)] = bases[base(rng)];
        }
        if (percent(rng) < 40) {
            const std::size_t from = site(rng);
            const std::size_t length = std::min(sites - from, site(rng) % 40 + 1);
            row.replace(from, length, length, others[other(rng)]);
        }
        if (percent(rng) < 20) {
            row[site(rng)] = others[other(rng)];
        }
        if (percent(rng) < 10) {
            for (char& c : row) {
                c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            }
        }
        out.push_back(row);
    }
    return out;
}

DifferenceSet SetOf(const std::vector<std::string>& rows) {
    DifferenceSet set(rows[0]);
    for (const std::string& row : rows) {
        set.addTaxon(row.data());
    }
    return set;
}

using RuleCase = std::tuple<SiteDrop, bool, DistanceModel>;

class DifferenceCountsTest : public testing::TestWithParam<RuleCase> {};

TEST_P(DifferenceCountsTest, EqualsPlainCountsOfTheSites) {
    const auto& [drop, ignoreCase, model] = GetParam();
    const SiteRules rules{ignoreCase, drop, model};
    for (const std::size_t sites : {1, 7, 300, 2000}) {
        const std::vector<std::string> rows = MakeRows(40, sites, sites * 7 + 1);
        const DifferenceSet raw = SetOf(rows);
        const CodeTable code = SiteCode(rules, false);
        const DifferenceSet set = raw.recoded(code);
        // The set made from the recoded cells counts the same.
        std::vector<std::string> recodedRows = rows;
        for (std::string& row : recodedRows) {
            for (char& c : row) {
                c = static_cast<char>(code[static_cast<std::uint8_t>(c)]);
            }
        }
        const DifferenceSet direct = SetOf(recodedRows);
        const DifferenceCounter counter(set, rules);
        const DifferenceCounter directCounter(direct, rules);
        for (std::size_t a = 0; a < rows.size(); ++a) {
            std::string cells;
            raw.appendCells(a, cells);
            ASSERT_EQ(cells, rows[a]);
            for (std::size_t b = 0; b < rows.size(); ++b) {
                PairCount want =
                    CountPairPlain(rows[a].data(), rows[b].data(), sites, rules, false);
                if (model != DistanceModel::K2p) {
                    want.transitions = 0;
                }
                ASSERT_EQ(counter.count(a, b), want) << sites << " sites, pair " << a << ", " << b;
                ASSERT_EQ(directCounter.count(a, b), want)
                    << sites << " sites, pair " << a << ", " << b;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, DifferenceCountsTest,
                         testing::Combine(testing::Values(SiteDrop::BothGaps, SiteDrop::AnyGap,
                                                          SiteDrop::NonAcgt, SiteDrop::Ambiguous),
                                          testing::Bool(),
                                          testing::Values(DistanceModel::P, DistanceModel::K2p)));

}  // namespace
}  // namespace tavlo
