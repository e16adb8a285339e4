// Writes collected sites as a PHYLIP interleaved alignment: the header, a
// first block with the labels, further blocks without them, an empty line
// between blocks; 60 sites a line in groups of 10, the layout that other
// PHYLIP writers use.
#pragma once

#include "base/site_matrix.h"
#include "base/text_writer.h"
#include "tavlo/tavlo.h"

namespace tavlo {

// The rows of `matrix` hold the normal form; with NormalToPoint every site of
// taxa 2 to N that equals the first taxon's is written as '.'.
void WriteInterleaved(TextWriter& out, const SiteMatrix& matrix, ConversionMode mode);

}  // namespace tavlo
