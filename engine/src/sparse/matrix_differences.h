// The differences of a site matrix's rows from its first, and the probe that
// tells whether an alignment differs little enough for them to pay.
#pragma once

#include "base/site_matrix.h"
#include "count/bit_planes_kernels.h"
#include "sparse/difference_set.h"

namespace tavlo {

// Every row of `matrix` as its stretches of differences from row 0, on up to
// `threads` threads (0: one per core).
DifferenceSet MatrixDifferences(const SiteMatrix& matrix, unsigned threads);

// Fills the cells of `matrix`, which holds the taxa's names and counts but
// no cells, with every taxon of `set`: for a run that read the differences
// and then found its alignment too diverse for them.
void FillCells(const DifferenceSet& set, SiteMatrix& matrix);

// True when a cell of `set` holds a letter that no nucleotide code uses.
bool DifferencesReadAsProtein(const DifferenceSet& set);

// The mean stretches of a row, from up to 256 rows spread over the matrix;
// the site count where the first rows already differ too much for the
// differences to pay.
double SampledStretches(const SiteMatrix& matrix);

}  // namespace tavlo
