// The differences of a site matrix's rows from its first, and the probe that
// tells whether an alignment differs little enough for them to pay.
#pragma once

#include "base/site_matrix.h"
#include "sparse/difference_set.h"

namespace tavlo {

// Every row of `matrix` as its stretches of differences from row 0, on up to
// `threads` threads (0: one per core).
DifferenceSet MatrixDifferences(const SiteMatrix& matrix, unsigned threads);

// The mean stretches of a row, from up to 256 rows spread over the matrix.
double SampledStretches(const SiteMatrix& matrix);

}  // namespace tavlo
