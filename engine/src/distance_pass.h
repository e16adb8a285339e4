// The distance pass: compares every pair of taxa over the collected sites and
// writes the rows of the distance matrix file and the statistics file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/instruction_tier.h"
#include "base/run_progress.h"
#include "base/site_matrix.h"
#include "base/text_writer.h"
#include "count/site_rules.h"
#include "tavlo/tavlo.h"

namespace tavlo {

inline constexpr std::string_view kStatisticsFileTitle =
    "Number of differences / number of sites compared (common gaps removed!)";

// The pairs of a run that its distance model gave no value: the first few
// of them as (later, earlier) rows, and how many there are in all.
struct SaturatedPairs {
    static constexpr std::size_t kNamed = 10;
    std::vector<std::pair<std::size_t, std::size_t>> named;
    std::uint64_t count = 0;
    // Pairs without a compared site, counted where the site rules can leave
    // sites out beyond common gaps: their values are NaN.
    std::uint64_t uncompared = 0;
};

// Writes the matrix file after its first line, in the layout that `layout`
// writes, and the whole statistics file. The labels come from the matrix,
// which the conversion pass filled; the pairs are counted under the site
// rules of `sites` (from ApplySiteRules on `matrix`) when given, the default
// rules otherwise. A progress, when given, is told the pairs counted after
// every block of rows; a value file, when given, is handed the values of
// every row after its block. `recoded`, when given, is called once the
// counters hold the matrix in their own form, before any pair is counted:
// from there on only the layout's end() may read the matrix's cells. The
// first failed write to either file ends the pass: the file keeps the
// failure for its close() to report. `way` says whether the pairs are counted
// over the sites, from the taxa's differences, or as the alignment's
// diversity says; the files are the same every way.
class MatrixLayoutWriter;
SaturatedPairs DistancePass(TextWriter& matrixFile, TextWriter& statisticsFile,
                            const ProcessSettings& settings, const SiteMatrix& matrix,
                            unsigned threads, MatrixLayoutWriter& layout,
                            RunProgress* progress = nullptr, const RuledSites* sites = nullptr,
                            const ValueFile* valueFile = nullptr,
                            InstructionTier widest = kWidestTier,
                            const std::function<void()>& recoded = {},
                            RunOptions::PairSearch way = RunOptions::PairSearch::Measured);

// Hands the value file the values of rows [first, last), whose counts
// `counts` holds as PairCounter::countRows leaves them.
struct PairCount;
class PairCounts;
void SendRowValues(const PairCounts& counts, std::size_t first, std::size_t last,
                   const ProcessSettings& settings, const ValueFile& valueFile,
                   DistanceModel model = DistanceModel::P);

}  // namespace tavlo
