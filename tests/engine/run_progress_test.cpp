/*
 * Checks the percentages that RunProgress hands to its callback: reading fills 0 to 30, counting
 * pairs fills the rest, and a value is told only when it grows. Two tests call it directly, and
 * the last follows a whole run on a temporary file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/run_progress.h"
#include "tavlo/status_text.h"
#include "tavlo/tavlo.h"

namespace tavlo {
namespace {

namespace fs = std::filesystem;

// Half the input gives 15 and all of it 30; 10 of 100 pairs then add 7 of the remaining 70. The
// repeated 500 and the step back to 5 pairs tell nothing.
TEST(RunProgress, GrowsThroughReadingThenCounting) {
    std::vector<int> told;
    RunProgress progress([&told](int percent) { told.push_back(percent); });
    progress.inputRead(0, 1000);
    progress.inputRead(500, 1000);
    progress.inputRead(500, 1000);
    progress.inputRead(1000, 1000);
    progress.pairsCounted(10, 100);
    progress.pairsCounted(5, 100);
    progress.pairsCounted(100, 100);
    EXPECT_EQ(told, (std::vector<int>{0, 15, 30, 37, 100}));
}

TEST(RunProgress, InputOfUnknownSizeCountsAsRead) {
    std::vector<int> told;
    RunProgress progress([&told](int percent) { told.push_back(percent); });
    // A total of 0 stands for an unknown size and goes straight to the end of the reading share.
    progress.inputRead(4096, 0);
    EXPECT_EQ(told, (std::vector<int>{30}));
}

// Enough taxa that the input takes more than one read and the pairs are
// counted in more than one block of rows.
TEST(RunProgress, WholeRunEndsAtAHundred) {
    const fs::path dir = fs::temp_directory_path() / ("tavlo_progress_" + std::to_string(getpid()));
    fs::create_directories(dir);
    {
        // The enclosing block closes the stream, so the file is complete before ProcessRun opens
        // it.
        std::ofstream in(dir / "in.phy", std::ios::binary);
        const int taxa = 3000;
        in << taxa << " 100\n";
        for (int t = 0; t < taxa; ++t) {
            std::string name = "t" + std::to_string(t);
            name.resize(10, ' ');
            std::string sites(100, 'A');
            sites[static_cast<std::size_t>(t) % 100] = 'C';
            in << name << sites << '\n';
        }
    }
    std::vector<int> told;
    RunOptions options;
    options.threads = 1;
    options.progress = [&told](int percent) { told.push_back(percent); };
    const ProcessResult run = ProcessRun((dir / "in.phy").string(), (dir / "out.phy").string(),
                                         (dir / "p.dist").string(), ProcessSettings{}, options);
    // Removed before the assertions, since a failed ASSERT leaves the test at once.
    fs::remove_all(dir);
    ASSERT_TRUE(run.ok) << OutcomeText(run, StatusForm::Dialog);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), 100);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    // The bounds are strict: a lone 30 between the phases would satisfy neither this check nor the
    // next.
    EXPECT_TRUE(std::any_of(told.begin(), told.end(), [](int p) { return p > 0 && p < 30; }));
    EXPECT_TRUE(std::any_of(told.begin(), told.end(), [](int p) { return p > 30 && p < 100; }));
}

}  // namespace
}  // namespace tavlo
