// FASTA input on several threads: after the first record, which fixes the
// number of sites, the rest of a file that can be read at any offset is read
// in pieces on all threads to find its line ends and the lines that start
// records, then cut into chunks of whole records, and every chunk is read
// again into a room that its thread keeps and read straight into its rows.
// No memory the size of the input is taken. From the first chunk that does
// not read cleanly on (a refusal, a doubt, a read that fails or comes short),
// one thread reads as ReadFasta would, so that the matrix, the names and the
// refusals (with their line numbers) are those of ReadFasta.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/site_matrix.h"
#include "base/taxon_names.h"
#include "convert/parallel_conversion.h"
#include "input/conversion_outcome.h"
#include "input/fasta_reader.h"
#include "input/line_reader.h"
#include "tavlo/tavlo.h"

namespace tavlo {

// A chunk's own window of rows, for reading into a window rather than the
// whole matrix: a matrix of the sink's window whose row 0 holds the first
// record, and the sink that takes the chunk's records.
class ChunkWindow {
public:
    ChunkWindow() = default;
    virtual ~ChunkWindow() = default;
    ChunkWindow(const ChunkWindow&) = delete;
    ChunkWindow& operator=(const ChunkWindow&) = delete;

    virtual SiteMatrix& matrix() = 0;
    virtual RecordSink& sink() = 0;
};

// Where the records go when the matrix keeps only a window of rows.
class WindowedRecords {
public:
    WindowedRecords() = default;
    virtual ~WindowedRecords() = default;
    WindowedRecords(const WindowedRecords&) = delete;
    WindowedRecords& operator=(const WindowedRecords&) = delete;

    // The sink of the records read on the caller's thread: the first, and
    // every record that one thread reads.
    virtual RecordSink& sink() = 0;
    // A window for a chunk read on the threads, once the first record has
    // been taken; on any thread.
    virtual std::unique_ptr<ChunkWindow> openChunk() = 0;
    // A chunk read as planned. Chunks are accepted one at a time, in their
    // order, and all before the caller's sink takes any record after them;
    // a chunk that was not read as planned is never accepted, nor any after.
    virtual void accept(ChunkWindow& chunk) = 0;
};

// As ReadFasta. `whole`, when not null, reads the same bytes as `in` from
// the start of the input; once it has been read, `in` is not read again, and
// a failed read's reason is left in `readError`. `told`, when set, is told
// the bytes of the input read so far. With `windowed`, the records go to it
// and `matrix` holds only the window of its sink.
ConversionOutcome ParallelReadFasta(LineReader& in, const RandomAccessInput* whole,
                                    ConversionMode mode, std::size_t likelyBytes,
                                    SiteMatrix& matrix, std::vector<NamedTaxon>& taxa,
                                    const ParallelConversionSettings& settings,
                                    std::string& readError,
                                    const std::function<void(std::size_t)>& told = nullptr,
                                    WindowedRecords* windowed = nullptr);

}  // namespace tavlo
