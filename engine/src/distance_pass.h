// The distance pass: compares every pair of taxa over the collected sites and
// writes the rows of the distance matrix file and the statistics file.
#pragma once

#include <cstddef>
#include <string_view>

#include "run_progress.h"
#include "site_matrix.h"
#include "tavlo/tavlo.h"
#include "text_writer.h"

namespace tavlo {

inline constexpr std::string_view kStatisticsFileTitle =
    "Number of differences / number of sites compared (common gaps removed!)";

// Writes the matrix file after its first line and the whole statistics file.
// The labels come from the matrix, which the conversion pass filled. A
// progress, when given, is told the pairs counted after every block of rows.
void DistancePass(TextWriter& matrixFile, TextWriter& statisticsFile,
                  const ProcessSettings& settings, const SiteMatrix& matrix, unsigned threads,
                  RunProgress* progress = nullptr);

// The same with the matrix file in the layout that `layout` writes. A value
// file, when given, is handed the values of every row after its block.
class MatrixLayoutWriter;
void DistancePass(TextWriter& matrixFile, TextWriter& statisticsFile,
                  const ProcessSettings& settings, const SiteMatrix& matrix, unsigned threads,
                  MatrixLayoutWriter& layout, RunProgress* progress = nullptr,
                  const ValueFile* valueFile = nullptr);

// Hands the value file the values of rows [first, last), whose counts
// `counts` holds as PairCounter::countRows leaves them.
struct PairCount;
class PairCounts;
void SendRowValues(const PairCounts& counts, std::size_t first, std::size_t last,
                   const ProcessSettings& settings, const ValueFile& valueFile);

}  // namespace tavlo
