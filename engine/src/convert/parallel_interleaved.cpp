#include "convert/parallel_interleaved.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "base/ordered_pieces.h"
#include "base/parallel_for.h"
#include "convert/interleaved_writer.h"

namespace tavlo {

namespace {

// Below this many cells one thread writes faster than threads start.
constexpr std::size_t kSmallestMatrix = std::size_t{8} << 20;
// About the bytes of one formatted text: small enough that the few held at
// once take little memory, large enough that a thread formats for a while.
constexpr std::size_t kTextBytes = std::size_t{1} << 19;

}  // namespace

void WriteInterleavedOnThreads(TextWriter& out, const SiteMatrix& matrix, ConversionMode mode,
                               unsigned threads) {
    threads = ResolveThreads(threads);
    const std::size_t blocks = InterleavedBlocks(matrix);
    const std::size_t taxa = matrix.rows();
    if (threads < 2 || blocks < 2 || taxa * matrix.siteCount() < kSmallestMatrix) {
        WriteInterleaved(out, matrix, mode);
        return;
    }
    WriteInterleavedHeader(out, matrix);
    // A block's line: 60 sites, 5 spaces and the line end.
    const std::size_t blockBytes = taxa * (65 + kLineEnd.size()) + kLineEnd.size();
    const std::size_t perText = std::max<std::size_t>(1, kTextBytes / blockBytes);
    const std::size_t n = (blocks + perText - 1) / perText;
    const std::size_t ahead = std::min<std::size_t>(std::size_t{threads} + 2, n);
    std::vector<std::string> texts(ahead);
    // States: 0 not formatted, 1 formatted, 2 left to the caller.
    OrderedPieces pieces(n, ahead);
    const auto format = [&](std::size_t k) {
        if (!pieces.waitForRoom(k)) {
            return;
        }
        int state = 2;
        try {
            std::string& text = texts[k % ahead];
            text.clear();
            TextWriter part;
            part.attachMemory(&text);
            WriteInterleavedBlocks(part, matrix, mode, k * perText,
                                   std::min(blocks, (k + 1) * perText));
            std::string ignored;
            part.close(ignored);
            state = 1;
        } catch (const std::bad_alloc&) {
            state = 2;
        }
        pieces.set(k, state);
    };
    std::jthread formatting([&] { ParallelFor(threads - 1, n, format); });
    for (std::size_t k = 0; k < n && !out.failed(); ++k) {
        if (pieces.waitFor(k, 1) == 1) {
            out.write(texts[k % ahead]);
        } else {
            // Where a text found no memory, the blocks go straight out.
            WriteInterleavedBlocks(out, matrix, mode, k * perText,
                                   std::min(blocks, (k + 1) * perText));
        }
        pieces.taken(k);
    }
    pieces.stop();
    formatting.join();
}

}  // namespace tavlo
