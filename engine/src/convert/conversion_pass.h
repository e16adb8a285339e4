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

// What converting the blocks after the first needs to know, so that they can
// be converted piece by piece, each piece from the line that starts a block.
struct BlockState {
    std::size_t taxa = 0;
    std::size_t nameWidth = 10;
    // The sites every taxon has before the next block.
    std::size_t blockStart = 0;
    // The line that starts the next block when it was read already (valid
    // until the reader reads on), its number and its offset in the input.
    bool hasNext = false;
    Line next;
    std::size_t nextLine = 0;
    std::size_t nextOffset = 0;
    // Set when other threads fill the same matrix: a block that would make
    // it grow is refused, and `overflowed` tells why.
    bool matrixFixed = false;
    bool overflowed = false;
    // Set by ConvertLaterBlocks: the input ended just after a separator,
    // where a further block could start.
    bool betweenBlocks = false;
};

// The header, the first block and the separator after it, as ConversionPass
// reads them; on success `state` holds what the later blocks need.
ConversionOutcome ConvertFirstBlock(LineReader& in, TextWriter& out, TextWriter& matrixFile,
                                    ConversionMode mode, SiteMatrix& matrix, BlockState& state,
                                    InstructionTier widest = kWidestTier,
                                    std::size_t nameWidth = 10);

// The blocks from the reader's position to the end of its input, with
// `state` from ConvertFirstBlock or from the piece before; leaves the sites
// reached in state.blockStart and the outcome's site count. Refusals name the
// reader's line numbers.
ConversionOutcome ConvertLaterBlocks(LineReader& in, TextWriter& out, ConversionMode mode,
                                     SiteMatrix& matrix, BlockState& state,
                                     InstructionTier widest = kWidestTier);

}  // namespace tavlo
