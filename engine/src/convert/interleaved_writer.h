// Writes collected sites as a PHYLIP interleaved alignment: the header, a
// first block with the labels, further blocks without them, an empty line
// between blocks; 60 sites a line in groups of 10, the layout that other
// PHYLIP writers use.
#pragma once

#include <cstddef>

#include "base/site_matrix.h"
#include "base/text_writer.h"
#include "tavlo/tavlo.h"

namespace tavlo {

// The rows of `matrix` hold the normal form; with NormalToPoint every site of
// taxa 2 to N that equals the first taxon's is written as '.'.
void WriteInterleaved(TextWriter& out, const SiteMatrix& matrix, ConversionMode mode);

// The steps of WriteInterleaved, for writers that format blocks apart: the
// header line, and blocks [firstBlock, endBlock) of the InterleavedBlocks()
// blocks of 60 sites (one block when there are no sites), each after the
// first with the empty line before it.
std::size_t InterleavedBlocks(const SiteMatrix& matrix);
void WriteInterleavedHeader(TextWriter& out, const SiteMatrix& matrix);
void WriteInterleavedBlocks(TextWriter& out, const SiteMatrix& matrix, ConversionMode mode,
                            std::size_t firstBlock, std::size_t endBlock);

}  // namespace tavlo
