// A run with a pair limit writes the same bytes whether it counts every pair
// or searches the taxa's differences, under every site rule, model and form
// of the limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "low_diversity_rows.h"
#include "null_device.h"
#include "tavlo/tavlo.h"

namespace tavlo {
namespace {

namespace fs = std::filesystem;

// Opens in binary mode so that line ends are compared exactly as written. A file that cannot be
// opened yields an empty string, not an error.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One form of the pair limit. The limit travels as text, and the two flags go into the settings
// that say whether it is read as a percentage or as a similarity.
struct LimitCase {
    const char* name;
    const char* limit;
    bool percent;
    bool similarity;
};

// The first three state the same bound in different units: a distance of 0.004 is 0.4 percent, and
// a similarity of 0.996 is 1 - 0.004.
const LimitCase kLimits[] = {
    {"distance", "0.004", false, false},  {"percent", "0.4", true, false},
    {"similarity", "0.996", false, true}, {"none_close", "0", false, false},
    {"most", "0.05", false, false},
};

using WayCase = std::tuple<SiteDrop, bool, DistanceModel, LimitCase>;

// Gives each parameter set a directory of its own with the input in.fa, and removes it afterwards
// even when an assertion has ended the test early.
class PairSearchWaysTest : public testing::TestWithParam<WayCase> {
protected:
    void SetUp() override {
        // The name of a parameterised test holds a slash, so this path is nested, which is why
        // create_directories is needed below.
        dir_ = fs::temp_directory_path() /
               ("tavlo_ways_" + std::to_string(testing::UnitTest::GetInstance()->random_seed()) +
                "_" + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Low diversity, with identical copies, unknown runs, gaps, small
        // letters and ambiguity codes.
        std::vector<std::string> rows = LowDiversityRows(400, 1500, 11);
        // Appends copies of rows 0, 3, 6 and so on up to 117, so the input holds identical taxa
        // that lie far apart.
        for (std::size_t r = 0; r < 40; ++r) {
            rows.push_back(rows[r * 3]);
        }
        // The stream is closed when SetUp returns, so the whole input is on disk before the test
        // body runs.
        std::ofstream fasta(dir_ / "in.fa", std::ios::binary);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            fasta << ">taxon_" << r << "\n" << rows[r] << "\n";
        }
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

// Runs the same input four times, changing just the search and the alignment target, and joins
// what each run wrote into one string. Strings are compared by position, so the order of the ways
// in the loop matters: 0 is every, 1 is diff, 2 is read, 3 is auto.
TEST_P(PairSearchWaysTest, WriteTheSameBytes) {
    const auto& [drop, ignoreCase, model, limit] = GetParam();
    ProcessSettings settings;
    settings.asPercent = limit.percent;
    settings.asSimilarity = limit.similarity;
    settings.decimalPlaces = 6;
    FormatOptions formats;
    formats.layout = MatrixLayout::Long;
    formats.pairLimit = limit.limit;
    formats.siteRules = {ignoreCase, drop, model};
    std::vector<std::string> written;
    // Counting every pair; the differences of the site matrix, as a run that
    // writes its alignment has them; and the differences read straight from
    // the input, as a run onto the null device reads them.
    struct Way {
        const char* tag;
        RunOptions::PairSearch search;
        bool keepsAlignment;
    };
    for (const Way& way : {Way{"every", RunOptions::PairSearch::CountEvery, true},
                           Way{"diff", RunOptions::PairSearch::FromDifferences, true},
                           Way{"read", RunOptions::PairSearch::FromDifferences, false},
                           Way{"auto", RunOptions::PairSearch::Measured, false}}) {
        const std::string tag = way.tag;
        formats.statistics.kind = StatisticsTarget::Kind::Path;
        // Each way needs its own statistics path, since formats is shared by all four runs and the
        // files are read back by tag.
        formats.statistics.path = (dir_ / (tag + ".stat")).string();
        RunOptions options;
        options.threads = 3;
        options.pairSearch = way.search;
        const ProcessResult result = ProcessRun(
            (dir_ / "in.fa").string(),
            way.keepsAlignment ? (dir_ / (tag + ".out")).string() : std::string(kNullDevice),
            (dir_ / (tag + ".long")).string(), settings, options, formats);
        // A failed run ends the test here, so the comparisons after the loop can rely on four
        // entries in written.
        ASSERT_TRUE(result.ok) << tag << ": " << result.outcome.reason << " line "
                               << result.outcome.line;
        written.push_back(Slurp(dir_ / (tag + ".long")) + "\n--\n" + Slurp(dir_ / (tag + ".stat")));
        if (way.keepsAlignment) {
            // The alignment must come last: the runs onto the null device have none, and their
            // text is compared with the start of a longer one.
            written.back() += "\n--\n" + Slurp(dir_ / (tag + ".out"));
        }
    }
    EXPECT_EQ(written[0], written[1]);
    // Entry 2 has no alignment part, so entry 0 is cut to its length. With the equalities before
    // and after, this ties all four ways to the same distances and statistics.
    EXPECT_EQ(written[0].substr(0, written[2].size()), written[2]);
    EXPECT_EQ(written[2], written[3]);
    // Every case but the empty one keeps pairs other than identical ones.
    if (std::string(limit.name) != "none_close") {
        EXPECT_GT(std::count(written[0].begin(), written[0].end(), '\n'), 500);
    }
}

// Builds the test name from the parameters, for example both_gaps_folded_jc69_percent. The enum
// values index the two tables, so these must keep the order of the enumerators and grow with them.
// Names must stay unique and hold only letters, digits and underscores.
std::string NameOf(const testing::TestParamInfo<PairSearchWaysTest::ParamType>& info) {
    const char* drops[] = {"both_gaps", "any_gap", "non_acgt", "ambiguous", "none"};
    const char* models[] = {"p", "jc69", "k2p"};
    return std::string(drops[static_cast<int>(std::get<0>(info.param))]) +
           (std::get<1>(info.param) ? "_folded_" : "_") +
           models[static_cast<int>(std::get<2>(info.param))] + "_" + std::get<3>(info.param).name;
}

// Every rule and model with every form of the limit; similarities are for
// the p-distance only.
std::vector<WayCase> EveryWay() {
    std::vector<WayCase> ways;
    for (const SiteDrop drop : {SiteDrop::BothGaps, SiteDrop::AnyGap, SiteDrop::NonAcgt,
                                SiteDrop::Ambiguous, SiteDrop::None}) {
        for (const bool folded : {false, true}) {
            for (const DistanceModel model :
                 {DistanceModel::P, DistanceModel::Jc69, DistanceModel::K2p}) {
                for (const LimitCase& limit : kLimits) {
                    // The P model takes all five limits and the other two models four each, so 13
                    // for each of the 10 pairs of drop rule and folding, or 130 cases in total.
                    if (model == DistanceModel::P || !limit.similarity) {
                        ways.emplace_back(drop, folded, model, limit);
                    }
                }
            }
        }
    }
    return ways;
}

INSTANTIATE_TEST_SUITE_P(Ways, PairSearchWaysTest, testing::ValuesIn(EveryWay()), NameOf);

}  // namespace
}  // namespace tavlo

namespace tavlo {
namespace {

// Every layout of the whole matrix, counted over the sites and from the
// differences, with the same bytes.
class WholeMatrixWaysTest
    : public testing::TestWithParam<std::tuple<MatrixLayout, SiteDrop, DistanceModel>> {};

// No pair limit is set here. Both runs write an alignment, so the joined strings can be compared
// in full.
TEST_P(WholeMatrixWaysTest, WriteTheSameBytes) {
    const auto& [layout, drop, model] = GetParam();
    // The three enum values in the name keep the parameter sets apart, so one case does not delete
    // another's files.
    const fs::path dir =
        fs::temp_directory_path() /
        ("tavlo_whole_" + std::to_string(testing::UnitTest::GetInstance()->random_seed()) + "_" +
         std::to_string(static_cast<int>(layout)) + std::to_string(static_cast<int>(drop)) +
         std::to_string(static_cast<int>(model)));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::vector<std::string> rows = LowDiversityRows(150, 900, 5);
    for (std::size_t r = 0; r < 12; ++r) {
        rows.push_back(rows[r * 5]);
    }
    {
        // The inner scope closes the stream, and so flushes it, before ProcessRun opens the file.
        std::ofstream fasta(dir / "in.fa", std::ios::binary);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            fasta << ">taxon_" << r << "\n" << rows[r] << "\n";
        }
    }
    FormatOptions formats;
    formats.layout = layout;
    formats.siteRules = {true, drop, model};
    std::vector<std::string> written;
    for (const RunOptions::PairSearch way :
         {RunOptions::PairSearch::CountEvery, RunOptions::PairSearch::FromDifferences}) {
        const std::string tag = way == RunOptions::PairSearch::CountEvery ? "every" : "diff";
        RunOptions options;
        options.threads = 3;
        options.pairSearch = way;
        const ProcessResult result =
            ProcessRun((dir / "in.fa").string(), (dir / (tag + ".out")).string(),
                       (dir / (tag + ".dist")).string(), ProcessSettings{}, options, formats);
        ASSERT_TRUE(result.ok) << tag;
        // No statistics target is set in this test, so the statistics are read from the name
        // formed by adding _stat.txt to the distance path.
        written.push_back(Slurp(dir / (tag + ".dist")) + "\n--\n" +
                          Slurp(dir / (tag + ".dist_stat.txt")) + "\n--\n" +
                          Slurp(dir / (tag + ".out")));
    }
    EXPECT_EQ(written[0], written[1]);
    // A failed ASSERT returns before this line and leaves the directory behind; the remove_all at
    // the start clears it when the same name comes up again.
    fs::remove_all(dir);
}

// Five layouts, four drop rules and two models give 40 cases. Without a naming function,
// googletest numbers them from 0.
INSTANTIATE_TEST_SUITE_P(Layouts, WholeMatrixWaysTest,
                         testing::Combine(testing::Values(MatrixLayout::Phylip,
                                                          MatrixLayout::Square, MatrixLayout::Tsv,
                                                          MatrixLayout::Csv, MatrixLayout::Long),
                                          testing::Values(SiteDrop::BothGaps, SiteDrop::NonAcgt,
                                                          SiteDrop::Ambiguous, SiteDrop::None),
                                          testing::Values(DistanceModel::P, DistanceModel::K2p)));

}  // namespace
}  // namespace tavlo
