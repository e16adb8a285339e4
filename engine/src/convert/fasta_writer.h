// Writes collected sites as FASTA: each taxon's whole name after '>', then its
// sites, 60 a line.
#pragma once

#include "base/site_matrix.h"
#include "base/text_writer.h"
#include "tavlo/tavlo.h"

namespace tavlo {

// The rows of `matrix` hold the normal form; with NormalToPoint every site of
// taxa 2 to N that equals the first taxon's is written as '.'.
void WriteFasta(TextWriter& out, const SiteMatrix& matrix, ConversionMode mode);

}  // namespace tavlo
