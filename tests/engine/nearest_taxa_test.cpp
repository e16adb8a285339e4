// A run that writes each taxon's nearest taxa writes what choosing them by
// hand from every pair of the long layout gives, whether it counts every
// pair or searches the taxa's differences.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "count/distance_model.h"
#include "low_diversity_rows.h"
#include "native_line_ends.h"
#include "null_device.h"
#include "tavlo/tavlo.h"

namespace tavlo {
namespace {

namespace fs = std::filesystem;

// Used both for the choice by hand and for the engine's own setting, so the two always ask for the
// same number.
constexpr std::size_t kNearest = 4;

// Binary mode keeps CR LF as it is on disk, so whole files can be compared byte for byte.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Drops one CR at the end of each part, so "a\r\nb\r\n" cut at "\n" gives "a" and "b" on every
// platform. Empty parts between two separators are kept, which holds the field positions steady.
std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, by);) {
        if (!part.empty() && part.back() == '\r') {
            part.pop_back();
        }
        parts.push_back(part);
    }
    return parts;
}

// One pair of the long layout, seen from `taxon`.
struct Line {
    std::size_t taxon = 0;
    std::size_t other = 0;
    std::string otherName;
    std::string rest;  // the fields after both names
    PairCount pair;
};

// Relies on the names that SetUp writes: "taxon_12" gives 12, the taxon's row in the input, which
// also settles the order of ties.
std::size_t TaxonOf(const std::string& name) {
    return static_cast<std::size_t>(std::stoul(name.substr(name.find('_') + 1)));
}

struct NearestCase {
    const char* name;
    DistanceModel model;
    // Changes the written value only; the choice by hand goes by the counts, so nearest still
    // means the smallest distance.
    bool similarity;
    const char* limit;  // empty: none
};

const NearestCase kCases[] = {
    {"p_distance", DistanceModel::P, false, ""},
    {"p_similarity", DistanceModel::P, true, ""},
    {"k2p", DistanceModel::K2p, false, ""},
    {"p_distance_limited", DistanceModel::P, false, "0.002"},
    {"p_similarity_limited", DistanceModel::P, true, "0.998"},
    {"k2p_limited", DistanceModel::K2p, false, "0.002"},
};

class NearestTaxaTest : public testing::TestWithParam<NearestCase> {
protected:
    // Each case gets a directory of its own, emptied first so that no output of an earlier run can
    // be taken for this one's.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("tavlo_nearest_" + std::to_string(testing::UnitTest::GetInstance()->random_seed()) +
                "_" + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Low diversity, so that many pairs tie, with identical copies
        // (ties at 0), unknown runs and gaps that make the compared sites
        // of pairs differ.
        std::vector<std::string> rows = LowDiversityRows(300, 1000, 5);
        // Rows 0, 7, ... 203 come again as taxa 300 to 329, which gives 330 taxa in all.
        for (std::size_t r = 0; r < 30; ++r) {
            rows.push_back(rows[r * 7]);
        }
        // The stream is closed when SetUp returns, so the file is complete before the first run
        // reads it.
        std::ofstream fasta(dir_ / "in.fa", std::ios::binary);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            fasta << ">taxon_" << r << "\n" << rows[r] << "\n";
        }
        taxa_ = rows.size();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs into files named after `tag`, with a clusters file when asked.
    void run(const std::string& tag, FormatOptions formats, bool clusters,
             RunOptions::PairSearch way) {
        const NearestCase& c = GetParam();
        ProcessSettings settings;
        settings.asSimilarity = c.similarity;
        settings.decimalPlaces = 6;
        // `formats` is a copy, so the caller can pass the same options to several runs.
        formats.layout = MatrixLayout::Long;
        formats.pairLimit = c.limit;
        formats.siteRules.model = c.model;
        formats.statistics.kind = StatisticsTarget::Kind::Path;
        formats.statistics.path = (dir_ / (tag + ".stat")).string();
        if (clusters) {
            formats.clustersFile = (dir_ / (tag + ".clusters")).string();
        }
        RunOptions options;
        options.threads = 3;
        options.pairSearch = way;
        const ProcessResult result =
            ProcessRun((dir_ / "in.fa").string(), kNullDevice, (dir_ / (tag + ".long")).string(),
                       settings, options, formats);
        // A failed assertion leaves only this function, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(result.ok) << tag << ": " << result.outcome.reason;
    }

    fs::path dir_;
    std::size_t taxa_ = 0;
};

TEST_P(NearestTaxaTest, WritesTheNearestOfEveryPairBothWays) {
    const NearestCase& c = GetParam();
    const bool limited = *c.limit != '\0';
    // Every pair within the limit, as the long layout writes it.
    ASSERT_NO_FATAL_FAILURE(run("all", {}, limited, RunOptions::PairSearch::CountEvery));
    const std::vector<std::string> all = Split(Slurp(dir_ / "all.long"), '\n');
    ASSERT_GT(all.size(), 1U);
    std::vector<std::vector<Line>> byTaxon(taxa_);
    // Starts at 1 because the first line is the header.
    for (std::size_t i = 1; i < all.size(); ++i) {
        const std::vector<std::string> f = Split(all[i], '\t');
        ASSERT_GE(f.size(), 5U) << all[i];
        Line line;
        line.pair.diffs = std::stoull(f[2]);
        line.pair.compared = std::stoull(f[3]);
        if (c.model == DistanceModel::K2p) {
            // The K2P distance depends on transitions as well as on all differences, so it can't
            // be worked out again without this field.
            line.pair.transitions = std::stoull(f[5]);
        }
        // The 2 skips the tabs after the names. The rest is kept as written, so the expected lines
        // reuse the engine's own value text and test only the choice and the order.
        line.rest = all[i].substr(f[0].size() + f[1].size() + 2);
        // The long layout holds a pair once, but either taxon may have the other among its
        // nearest, so the pair is filed under both.
        for (const int side : {0, 1}) {
            line.taxon = TaxonOf(f[side]);
            line.other = TaxonOf(f[1 - side]);
            line.otherName = f[1 - side];
            byTaxon[line.taxon].push_back(line);
        }
    }
    // Each taxon's nearest by hand: sorted whole, cut after the K-th and
    // its ties.
    const auto distance = [&](const PairCount& p) {
        // The constant 0 lets p-distance pairs pass the NaN check below; their order comes from
        // the counts instead.
        return c.model == DistanceModel::P ? 0.0 : CorrectedDistance(p, c.model);
    };
    const auto nearer = [&](const Line& x, const Line& y) {
        if (c.model != DistanceModel::P) {
            return distance(x.pair) < distance(y.pair);
        }
        // Compares the fractions by cross multiplication, so equal proportions tie exactly: 1/500
        // and 2/1000 both give 1000. The product of two 64-bit counts fits in 128 bits.
        return static_cast<unsigned __int128>(x.pair.diffs) * y.pair.compared <
               static_cast<unsigned __int128>(y.pair.diffs) * x.pair.compared;
    };
    std::string expected = all[0] + "\n";
    std::string expectedStat = Split(Slurp(dir_ / "all.stat"), '\n')[0] + "\n\n";
    std::size_t tiedPast = 0;
    std::size_t fewer = 0;
    for (std::size_t t = 0; t < taxa_; ++t) {
        std::vector<Line> lines;
        for (const Line& l : byTaxon[t]) {
            // Pairs without a distance must go before the sort: 0/0 would tie with everything and
            // NaN compares false both ways, so the order would not be consistent.
            if (l.pair.compared > 0 && !std::isnan(distance(l.pair))) {
                lines.push_back(l);
            }
        }
        // Equal distances are ordered by the other taxon's row, which makes the expected text
        // unique.
        std::sort(lines.begin(), lines.end(), [&](const Line& x, const Line& y) {
            return nearer(x, y) || (!nearer(y, x) && x.other < y.other);
        });
        std::size_t kept = std::min(kNearest, lines.size());
        // In sorted lines, "not nearer" than the next means tied with it. Distances 0, 1, 2, 2, 2,
        // 3 start at 4 kept and end at 5. The test for 0 guards the index when a taxon has no
        // neighbours.
        while (kept > 0 && kept < lines.size() && !nearer(lines[kept - 1], lines[kept])) {
            ++kept;
        }
        tiedPast += kept > kNearest ? 1 : 0;
        fewer += kept < kNearest ? 1 : 0;
        for (std::size_t k = 0; k < kept; ++k) {
            const std::string name = "taxon_" + std::to_string(t);
            // The taxon itself comes first here, even where the full list names it second.
            expected += name + "\t" + lines[k].otherName + "\t" + lines[k].rest + "\n";
            expectedStat += name + "\t" + lines[k].otherName + "\t" +
                            std::to_string(lines[k].pair.diffs) + "/" +
                            std::to_string(lines[k].pair.compared) + "\n";
        }
    }
    // The alignment has taxa tied past the K-th, and under a limit taxa
    // with fewer neighbours.
    EXPECT_GT(tiedPast, 10U);
    if (limited) {
        EXPECT_GT(fewer, 10U);
    }

    FormatOptions nearest;
    nearest.nearest = kNearest;
    for (const RunOptions::PairSearch way :
         {RunOptions::PairSearch::CountEvery, RunOptions::PairSearch::FromDifferences}) {
        const std::string tag = way == RunOptions::PairSearch::CountEvery ? "every" : "diff";
        ASSERT_NO_FATAL_FAILURE(run(tag, nearest, limited, way));
        EXPECT_EQ(Slurp(dir_ / (tag + ".long")), NativeLineEnds(expected)) << tag;
        EXPECT_EQ(Slurp(dir_ / (tag + ".stat")), NativeLineEnds(expectedStat)) << tag;
        // The clusters still link every pair within the limit.
        if (limited) {
            // The engine wrote both files, so they are compared without converting line ends.
            EXPECT_EQ(Slurp(dir_ / (tag + ".clusters")), Slurp(dir_ / "all.clusters")) << tag;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NearestTaxaTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<NearestCase>& info) {
                             // GoogleTest takes only letters, digits and underscores here, and
                             // each name must be unique.
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tavlo
