// The distance pass: compares every pair of taxa over the collected sites and
// writes the rows of the distance matrix file and the statistics file.
#pragma once

#include "tavlo/tavlo.h"
#include "text_writer.h"

namespace tavlo {

// Written in place of a value when a pair has no compared sites: readers of
// distance matrices (R, pandas, Python's float) take it as missing.
inline constexpr std::string_view kMissingValue = "NaN";

// Writes the matrix file after its first line and the whole statistics file.
// The labels come from the matrix, which the conversion pass filled.
void DistancePass(TextWriter& matrixFile, TextWriter& statisticsFile,
                  const ProcessSettings& settings, const SiteMatrix& matrix, unsigned threads);

// Appends one matrix value for `diffs` of `compared` sites: the composed
// fixed-point field for the settings, then one space.
void AppendMatrixValue(std::string& out, std::uint64_t diffs, std::uint64_t compared,
                       const ProcessSettings& settings);

}  // namespace tavlo
