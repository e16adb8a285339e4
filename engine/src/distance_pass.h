// The distance pass: compares every pair of taxa over the collected sites and
// writes the rows of the distance matrix file and the statistics file.
#pragma once

#include "run_progress.h"
#include "site_matrix.h"
#include "tavlo/tavlo.h"
#include "text_writer.h"

namespace tavlo {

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

}  // namespace tavlo
