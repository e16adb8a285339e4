#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "close_pairs_pass.h"
#include "count/site_rules.h"
#include "native_line_ends.h"
#include "output/matrix_value.h"
#include "output/pair_limit.h"
#include "output/taxon_clusters.h"
#include "plain_counts.h"

namespace tavlo {
namespace {

// Clusters of near-identical taxa: ten members a founder, each with up to
// two changed sites of 24, so that many pairs within a cluster are close.
SiteMatrix Clusters(std::size_t taxa) {
    constexpr std::size_t kSites = 24;
    SiteMatrix m;
    m.reset(taxa, kSites);
    // A fixed start value makes the same taxa in each run, so a failure can be repeated.
    std::uint64_t state = 7;
    const auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The unsigned product wraps at 64 bits by definition. The upper bits are taken because
        // the low ones of such a generator repeat after short cycles.
        return static_cast<std::size_t>(state >> 33U);
    };
    std::string founder(kSites, 'A');
    for (std::size_t t = 0; t < taxa; ++t) {
        if (t % 10 == 0) {
            for (char& c : founder) {
                c = "ACGT-"[next() % 5];
            }
        }
        std::string row = founder;
        for (int k = 0; k < 2; ++k) {
            // The same site may be hit twice, or get the letter it had, so a row differs from its
            // founder in two sites at most.
            row[next() % kSites] = "ACGT"[next() % 4];
        }
        std::memcpy(m.row(t), row.data(), kSites);
        std::string label = "T" + std::to_string(t);
        // Filled with blanks to ten characters. The expected lines carry the bare name, so the
        // output has to drop the filling.
        label.resize(10, ' ');
        m.labels.push_back(label);
    }
    m.setSiteCount(kSites);
    return m;
}

// Enough taxa for several blocks of counts, on several threads; each kept
// pair's line as the plain count and the plain value writer give it.
TEST(ClosePairsPassTest, WritesExactlyThePairsWithinTheLimit) {
    const SiteMatrix m = Clusters(3100);
    const ProcessSettings settings;
    PairLimit limit;
    std::string problem;
    ASSERT_TRUE(limit.parse("0.1", settings, problem));
    std::string matrixText;
    std::string statisticsText;
    TextWriter matrixFile;
    TextWriter statisticsFile;
    matrixFile.attachMemory(&matrixText);
    statisticsFile.attachMemory(&statisticsText);
    ClosePairsPass(matrixFile, &statisticsFile, settings, m, 4, limit);
    std::string ignored;
    // The writers are closed before the texts are read, so that nothing remains in a buffer.
    matrixFile.close(ignored);
    statisticsFile.close(ignored);

    std::string matrixWanted = "taxon1\ttaxon2\tdifferences\tcompared\tvalue\n";
    std::string statisticsWanted =
        "Number of differences / number of sites compared (common gaps removed!)\n\n";
    std::size_t kept = 0;
    for (std::size_t e = 1; e < m.rows(); ++e) {
        for (std::size_t j = 0; j < e; ++j) {
            const PairCount c = CountPairPlain(m.row(e), m.row(j), m.siteCount());
            // The limit 0.1 in whole numbers: 2 of 20 is kept, as 20 > 20 is false, and 2 of 19 is
            // dropped. A pair with no site compared has no value and is dropped too.
            if (c.compared == 0 || c.diffs * 10 > c.compared) {
                continue;
            }
            ++kept;
            const std::string names = "T" + std::to_string(e) + "\tT" + std::to_string(j) + "\t";
            std::string value;
            AppendMatrixValue(value, c.diffs, c.compared, settings);
            value.erase(value.find(' '));
            matrixWanted += names + std::to_string(c.diffs) + "\t" + std::to_string(c.compared) +
                            "\t" + value + "\n";
            statisticsWanted +=
                names + std::to_string(c.diffs) + "/" + std::to_string(c.compared) + "\n";
        }
    }
    // Keeps the test from passing on lists that are empty or nearly so.
    EXPECT_GT(kept, 2000U);
    EXPECT_EQ(matrixText, NativeLineEnds(matrixWanted));
    EXPECT_EQ(statisticsText, NativeLineEnds(statisticsWanted));
}

// Clusters with some cells in small letters or N, for the site rules to
// tell apart.
SiteMatrix MixedClusters(std::size_t taxa) {
    SiteMatrix m = Clusters(taxa);
    for (std::size_t t = 0; t < taxa; ++t) {
        char& cell = m.row(t)[(t * 7) % m.siteCount()];
        cell = (t % 3 == 0) ? 'N' : static_cast<char>(cell | 0x20);
    }
    return m;
}

// The first four columns of every line written: both names, differences and
// compared sites.
std::vector<std::string> PairsWritten(const std::string& text) {
    std::vector<std::string> pairs;
    std::size_t at = text.find('\n') + 1;  // past the header
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        std::size_t tab = 0;
        for (int k = 0; k < 4 && tab != std::string::npos; ++k) {
            tab = line.find('\t', tab + (k == 0 ? 0 : 1));
        }
        pairs.push_back(line.substr(0, tab));
        at = end + 1;
    }
    return pairs;
}

// The most differences alone, under several rules and models, and with a
// limit on the values: the pairs written are those that plain counting
// under the same rules finds within every limit, and they alone link the
// taxa of the clusters.
TEST(ClosePairsPassTest, KeepsExactlyThePairsWithinTheMostDifferences) {
    struct Case {
        SiteRules rules;
        std::uint64_t most;
        const char* value;  // a limit on the values too, or none
    };
    const Case cases[] = {
        {{}, 3, nullptr},
        {{}, 2, nullptr},
        {{true, SiteDrop::AnyGap, DistanceModel::P}, 1, "0.06"},
        {{false, SiteDrop::Ambiguous, DistanceModel::P}, 3, "0.1"},
        {{true, SiteDrop::NonAcgt, DistanceModel::K2p}, 2, nullptr},
    };
    constexpr std::size_t kTaxa = 700;
    const SiteMatrix plain = MixedClusters(kTaxa);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.most << " " << (c.value ? c.value : "-") << " "
                                        << static_cast<int>(c.rules.drop));
        SiteMatrix m = MixedClusters(kTaxa);
        const RuledSites ruled = ApplySiteRules(m, c.rules, false, 3);
        const ProcessSettings settings;
        PairLimit limit;
        limit.useModel(c.rules.model);
        limit.limitDifferences(c.most);
        std::string problem;
        ASSERT_TRUE(c.value == nullptr || limit.parse(c.value, settings, problem));
        std::string matrixText;
        TextWriter matrixFile;
        matrixFile.attachMemory(&matrixText);
        TaxonClusters clusters(kTaxa);
        ClosePairsPass(matrixFile, nullptr, settings, m, 3, limit, nullptr, nullptr, &ruled,
                       &clusters);
        std::string ignored;
        matrixFile.close(ignored);

        std::vector<std::string> wanted;
        // Each taxon's lowest linked taxon, by relabelling until none changes.
        std::vector<std::size_t> first(kTaxa);
        for (std::size_t t = 0; t < kTaxa; ++t) {
            first[t] = t;
        }
        std::vector<std::pair<std::size_t, std::size_t>> links;
        for (std::size_t e = 1; e < kTaxa; ++e) {
            for (std::size_t j = 0; j < e; ++j) {
                const PairCount p =
                    CountPairPlain(plain.row(e), plain.row(j), plain.siteCount(), c.rules, false);
                const bool valueWithin =
                    c.value == nullptr ||
                    static_cast<double>(p.diffs) <=
                        std::strtod(c.value, nullptr) * static_cast<double>(p.compared);
                if (p.compared > 0 && p.diffs <= c.most && valueWithin) {
                    wanted.push_back("T" + std::to_string(e) + "\tT" + std::to_string(j) + "\t" +
                                     std::to_string(p.diffs) + "\t" + std::to_string(p.compared));
                    links.emplace_back(e, j);
                }
            }
        }
        EXPECT_GT(wanted.size(), 50U) << "too few pairs to show a fault";
        EXPECT_EQ(PairsWritten(matrixText), wanted);
        for (bool changed = true; changed;) {
            changed = false;
            for (const auto& [e, j] : links) {
                if (first[e] != first[j]) {
                    first[e] = first[j] = std::min(first[e], first[j]);
                    changed = true;
                }
            }
        }
        // One number for each lowest taxon, and as many numbers as them.
        const std::vector<std::size_t> numbers = clusters.numbers();
        std::size_t firsts = 0;
        for (std::size_t t = 0; t < kTaxa; ++t) {
            EXPECT_EQ(numbers[t], numbers[first[t]]) << t;
            firsts += first[t] == t ? 1 : 0;
        }
        EXPECT_EQ(*std::max_element(numbers.begin(), numbers.end()), firsts);
        EXPECT_LT(firsts, kTaxa - 50) << "too few links to show a fault";
    }
}

TEST(PairLimitTest, ComparesExactlyInTheValueForm) {
    struct Case {
        const char* text;
        bool percent;
        bool similarity;
        std::uint64_t diffs;
        std::uint64_t compared;
        bool kept;
    };
    const Case cases[] = {
        {"0.125", 0, 0, 1, 8, true}, {"0.1249", 0, 0, 1, 8, false},
        {"12.5", 1, 0, 1, 8, true},  {"12.4", 1, 0, 1, 8, false},
        {".875", 0, 1, 1, 8, true},  {"0.876", 0, 1, 1, 8, false},
        {"87.5", 1, 1, 1, 8, true},  {"1", 0, 0, 0, 0, false},
        {"0", 0, 0, 0, 5, true},     {"3.", 1, 0, 1, 33, false},
        {"0.3", 0, 0, 3, 10, true},  {"0.3333333333333333", 0, 0, 1, 3, false},
    };
    for (const Case& c : cases) {
        ProcessSettings s;
        s.asPercent = c.percent;
        s.asSimilarity = c.similarity;
        PairLimit limit;
        std::string problem;
        ASSERT_TRUE(limit.parse(c.text, s, problem)) << c.text;
        EXPECT_EQ(limit.keeps({c.diffs, c.compared, 0}), c.kept) << c.text;
    }
    PairLimit limit;
    std::string problem;
    for (const char* bad : {"", ".", "1e-3", "-1", "0.1.2", "0.000000000000000001"}) {
        EXPECT_FALSE(limit.parse(bad, {}, problem)) << bad;
    }
}

// Zeros that lead the whole part or end the fraction do not change the
// value, so they take none of the 17 digits; every other digit does.
TEST(PairLimitTest, CountsOnlyTheDigitsThatHoldTheValue) {
    struct Case {
        const char* text;
        bool percent;
        std::uint64_t diffs;
        std::uint64_t compared;
        bool kept;
    };
    const Case cases[] = {
        {"0000000000000000000000.125", false, 1, 8, true},
        {"0.1250000000000000000000", false, 1, 8, true},
        {"0.12499999999999999", false, 1, 8, false},
        // 17 digits of fraction as a percentage: the scale is 10^19.
        {".99999999999999999", true, 1, 100, false},
        {".99999999999999999", true, 1, 101, true},
    };
    for (const Case& c : cases) {
        ProcessSettings s;
        s.asPercent = c.percent;
        PairLimit limit;
        std::string problem;
        ASSERT_TRUE(limit.parse(c.text, s, problem)) << c.text << ": " << problem;
        EXPECT_EQ(limit.keeps({c.diffs, c.compared, 0}), c.kept) << c.text;
    }
    for (const char* bad :
         {"123456789012345678", "0001234567890.12345678", "0.125000000000000001"}) {
        PairLimit limit;
        std::string problem;
        EXPECT_FALSE(limit.parse(bad, {}, problem)) << bad;
        EXPECT_NE(problem.find("at most 17 digits"), std::string::npos) << problem;
    }
}

}  // namespace
}  // namespace tavlo
