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
// The first failed write to either file ends the pass: the file keeps the
// failure for its close() to report.
void DistancePass(TextWriter& matrixFile, TextWriter& statisticsFile,
                  const ProcessSettings& settings, const SiteMatrix& matrix, unsigned threads,
                  RunProgress* progress = nullptr);

// The same with the matrix file in the layout that `layout` writes.
class MatrixLayoutWriter;
void DistancePass(TextWriter& matrixFile, TextWriter& statisticsFile,
                  const ProcessSettings& settings, const SiteMatrix& matrix, unsigned threads,
                  MatrixLayoutWriter& layout, RunProgress* progress = nullptr);

}  // namespace tavlo
