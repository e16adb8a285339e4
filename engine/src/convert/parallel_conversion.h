// The conversion pass on several threads: after the first block, the rest of
// a file that can be read at any offset is read twice in pieces on all
// threads to find its line ends and where blocks start, then cut there, and
// every piece is read again into a room that its thread keeps and converted
// by ConvertLaterBlocks into a text of its own, with the sites before it as
// its start; the texts reach the output in order. No memory the size of the
// input is taken. Any piece that does not end where the next one starts, or
// that can no longer be read whole, is converted again on one thread from its
// start on, so the bytes, the matrix and the refusals (with their line
// numbers) are those of ConversionPass.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "convert/conversion_pass.h"
#include "convert/pieces_at_offsets.h"

namespace tavlo {

struct ParallelConversionSettings {
    unsigned threads = 0;  // 0: one per usable core
    // The unit of reading and of looking for line ends.
    std::size_t pieceBytes = std::size_t{1} << 18;
    // A rest of the input smaller than this is converted on one thread.
    std::size_t smallestRest = std::size_t{8} << 20;
    // The least bytes of one converted piece.
    std::size_t leastChunkBytes = std::size_t{1} << 18;
};

// As ConversionPass. `whole`, when not null, reads the same bytes as `in`
// from the start of the input; once it has been read, `in` is not read
// again, and a failed read's reason is left in `readError`. `told`, when
// set, is told the bytes of the input converted so far.
ConversionOutcome ParallelConversionPass(LineReader& in, const RandomAccessInput* whole,
                                         TextWriter& out, TextWriter& matrixFile,
                                         ConversionMode mode, SiteMatrix& matrix,
                                         std::size_t nameWidth,
                                         const ParallelConversionSettings& settings,
                                         std::string& readError,
                                         const std::function<void(std::size_t)>& told = nullptr);

}  // namespace tavlo
