/*
 * Runs the distance pass over small alignments held in memory and compares both output files with
 * literal text. The helper turns rows of characters into a labelled matrix, lets the pass write
 * into two strings and returns them once the writers are closed. Expected texts go through
 * NativeLineEnds, so they match whichever line end the platform writes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "distance_pass.h"
#include "native_line_ends.h"

namespace tavlo {
namespace {

struct Written {
    std::string matrixFile;
    std::string statisticsFile;
};

// The first row sets the site count and the copy takes that many characters from each row, so no
// row may be shorter than the first.
Written Distances(const std::vector<std::string>& rows, const ProcessSettings& settings = {},
                  unsigned threads = 1) {
    // The writers are given pointers to the strings in w, which is declared before them and so
    // outlives them.
    SiteMatrix m;
    const std::size_t sites = rows.empty() ? 0 : rows[0].size();
    m.reset(rows.size(), sites);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::memcpy(m.row(r), rows[r].data(), sites);
        std::string label = "T" + std::to_string(r + 1);
        // Labels are padded to ten characters, which is why the expected lines begin with T1 and
        // eight spaces.
        label.resize(10, ' ');
        m.labels.push_back(label);
    }
    m.setSiteCount(sites);
    Written w;
    TextWriter matrixFile;
    TextWriter statisticsFile;
    matrixFile.attachMemory(&w.matrixFile);
    statisticsFile.attachMemory(&w.statisticsFile);
    DistancePass(matrixFile, statisticsFile, settings, m, threads);
    std::string ignored;
    matrixFile.close(ignored);
    statisticsFile.close(ignored);
    return w;
}

const std::string kStatisticsTitle =
    "Number of differences / number of sites compared (common gaps removed!)\n\n";

TEST(DistancePassTest, OneTaxonWritesOnlyItsLabel) {
    const Written w = Distances({"ACGT"});
    EXPECT_EQ(w.matrixFile, NativeLineEnds("T1        \n"));
    EXPECT_EQ(w.statisticsFile, NativeLineEnds(kStatisticsTitle + "T1        \n"));
}

// Against T1, row T3 differs in a, c and the gap facing '?', while the shared gap in column 3 is
// dropped: 3 of 5 sites, or 0.6000. T1 and T2 share two gaps, which leaves 4 sites.
TEST(DistancePassTest, CommonGapsAreLeftOutAndCaseCounts) {
    const Written w = Distances({"AC--GT", "AC--GT", "ac-?GT"});
    EXPECT_EQ(w.matrixFile, NativeLineEnds("T1        \n"
                                           "T2           0.0000 \n"
                                           "T3           0.6000 0.6000 \n"));
    EXPECT_EQ(w.statisticsFile,
              NativeLineEnds(kStatisticsTitle + "T1        \n"
                                                "T2               0/    4 \n"
                                                "T3               3/    5     3/    5 \n"));
}

TEST(DistancePassTest, NoComparedSitesIsMissingNotADistance) {
    ProcessSettings percent;
    percent.asPercent = true;
    const Written w = Distances({"--", "--"}, percent);
    EXPECT_EQ(w.matrixFile, NativeLineEnds("T1        \nT2             NaN \n"));
    EXPECT_EQ(w.statisticsFile,
              NativeLineEnds(kStatisticsTitle + "T1        \nT2               0/    0 \n"));
}

// Enough taxa that several threads share the counting and the formatting.
TEST(DistancePassTest, ThreadCountDoesNotChangeTheFiles) {
    std::vector<std::string> rows;
    for (int r = 0; r < 420; ++r) {
        std::string row;
        for (int i = 0; i < 200; ++i) {
            // The step through the letters depends on the row: row 0 runs A, C, G, T, gap, while
            // row 4 steps by 5 and is all T.
            row.push_back("ACGT-"[(r * 7 + i * (r % 5 + 1)) % 5]);
        }
        rows.push_back(row);
    }
    const Written one = Distances(rows, {}, 1);
    for (const unsigned threads : {2U, 4U, 7U}) {
        const Written many = Distances(rows, {}, threads);
        EXPECT_EQ(one.matrixFile, many.matrixFile) << threads;
        EXPECT_EQ(one.statisticsFile, many.statisticsFile) << threads;
    }
    EXPECT_EQ(std::count(one.matrixFile.begin(), one.matrixFile.end(), '\n'), 420);
}

}  // namespace
}  // namespace tavlo
