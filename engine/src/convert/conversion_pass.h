// The conversion pass: reads the input alignment once, writes the converted
// alignment and the matrix file's first line, and fills the SiteMatrix with
// every taxon's sites in normal form.
#pragma once

#include <cstddef>
#include <string>

#include "base/instruction_tier.h"
#include "base/site_matrix.h"
#include "base/text_chars.h"
#include "base/text_writer.h"
#include "input/conversion_outcome.h"
#include "input/line_reader.h"
#include "tavlo/tavlo.h"

namespace tavlo {

// Refuses input outside the alignment format instead of guessing: a header
// without two numbers, no taxon, a block cut short by the end of the input,
// taxa with different numbers of sites in a block, a site character past
// the end of its block's first line, or a separator that is not blank.
// Stops reading at the first line after a write of `out` failed, refused
// without a problem of its own. Converts with the widest loops up to `widest` that
// the processor has (SSSE3: sixteen characters a step; AVX2: thirty-two);
// all write the same bytes. The
// names of the first block take `nameWidth` characters (relaxed input, laid
// out anew, may have wider ones).
ConversionOutcome ConversionPass(LineReader& in, TextWriter& out, TextWriter& matrixFile,
                                 ConversionMode mode, SiteMatrix& matrix,
                                 InstructionTier widest = kWidestTier, std::size_t nameWidth = 10);

}  // namespace tavlo
