#include "convert/parallel_fasta.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/parallel_for.h"
#include "base/text_chars.h"
#include "input/fasta_reader.h"
#include "input/input_source.h"

namespace tavlo {

namespace {

// The lines that start records in one piece of the rest.
struct PieceScan {
    std::size_t newlines = 0;
    std::vector<std::size_t> starts;  // offsets in the rest
    std::vector<std::size_t> lines;   // line ends in the piece before each
    bool doubt = false;
};

// What the threads need to know of the rest after the first record, whose
// offsets are from the rest's start: where each record starts and on which
// line, and the line the reader stands on at the end.
struct Layout {
    std::size_t from = 0;
    std::size_t size = 0;
    std::vector<std::size_t> starts;
    std::vector<std::size_t> lines;
    std::size_t endLine = 0;
};

// Looks at one piece: its line ends, the lines in it that start with '>',
// and whether it holds what the one-thread reader reads differently from
// lines that end at line feeds: a Ctrl-Z, which ends the input, or a
// carriage return that no line feed follows, which ends a line of its own.
bool ScanPiece(const RandomAccessInput& whole, const Layout& layout, std::size_t begin,
               std::size_t n, Lease& room, PieceScan& scan) {
    const std::size_t before = begin > 0 ? 1 : 0;
    const std::size_t after = begin + n < layout.size ? 1 : 0;
    char* const bytes = room.bytes(before + n + after);
    if (!ReadExactly(whole, layout.from + begin - before, bytes, before + n + after)) {
        return false;
    }
    const char* const piece = bytes + before;
    if (std::memchr(piece, kCtrlZ, n) != nullptr) {
        scan.doubt = true;
        return true;
    }
    for (const void* r = std::memchr(piece, '\r', n); r != nullptr;) {
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(r) - piece);
        if (at + 1 == n + after || piece[at + 1] != '\n') {
            scan.doubt = true;
            return true;
        }
        r = std::memchr(piece + at + 1, '\r', n - at - 1);
    }
    if (n > 0 && (before == 0 || bytes[0] == '\n') && piece[0] == '>') {
        scan.starts.push_back(begin);
        scan.lines.push_back(0);
    }
    for (const void* nl = std::memchr(piece, '\n', n); nl != nullptr;) {
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(nl) - piece);
        ++scan.newlines;
        if (at + 1 < n && piece[at + 1] == '>') {
            scan.starts.push_back(begin + at + 1);
            scan.lines.push_back(scan.newlines);
        }
        nl = at + 1 < n ? std::memchr(piece + at + 1, '\n', n - at - 1) : nullptr;
    }
    return true;
}

// First reading: every record's start and line. False when a read failed,
// the input's size is no longer the one it had when opened, or the rest
// holds anything that the one-thread reader is left to read.
bool FindRecords(const RandomAccessInput& whole, unsigned threads, std::size_t pieceBytes,
                 std::size_t firstLine, Rooms& rooms, Layout& layout) {
    const std::size_t pieces = (layout.size + pieceBytes - 1) / pieceBytes;
    std::vector<PieceScan> scans(pieces);
    std::atomic<bool> failed{false};
    ParallelFor(threads, pieces, [&](std::size_t i) {
        if (failed.load(std::memory_order_relaxed)) {
            return;
        }
        Lease room(rooms);
        const std::size_t begin = i * pieceBytes;
        const std::size_t n = std::min(pieceBytes, layout.size - begin);
        if (!ScanPiece(whole, layout, begin, n, room, scans[i]) || scans[i].doubt) {
            failed.store(true, std::memory_order_relaxed);
        }
    });
    char more = 0;
    std::string error;
    if (failed.load() || whole.readAt(whole.size(), &more, 1, error) != 0 || !error.empty()) {
        return false;
    }
    std::size_t records = 0;
    for (const PieceScan& s : scans) {
        records += s.starts.size();
    }
    layout.starts.reserve(records);
    layout.lines.reserve(records);
    std::size_t line = firstLine;
    for (const PieceScan& s : scans) {
        layout.starts.insert(layout.starts.end(), s.starts.begin(), s.starts.end());
        for (const std::size_t l : s.lines) {
            layout.lines.push_back(line + l);
        }
        line += s.newlines;
    }
    layout.endLine = line;
    // The rest starts with the line that starts record 2.
    return !layout.starts.empty() && layout.starts.front() == 0;
}

// Cuts the records into chunks of about `target` bytes: chunk c holds
// records [first[c], first[c + 1]) of the rest.
std::vector<std::size_t> PlanChunks(const Layout& layout, std::size_t target) {
    std::vector<std::size_t> first{0};
    for (std::size_t r = 1; r < layout.starts.size(); ++r) {
        if (layout.starts[r] - layout.starts[first.back()] >= target) {
            first.push_back(r);
        }
    }
    first.push_back(layout.starts.size());
    return first;
}

struct ChunkWork {
    const RandomAccessInput& whole;
    const Layout& layout;
    ConversionMode mode;
    SiteMatrix& matrix;
    Rooms& rooms;
    std::size_t sites;
    const std::string& firstName;
};

// Reads the records [first, end) of the rest, read again into a room of its
// own, into their rows, or into `window` when there is one; true when they
// are read as planned.
bool ReadChunk(const ChunkWork& w, std::size_t first, std::size_t end,
               std::vector<NamedTaxon>& names, ChunkWindow* window) {
    const Layout& layout = w.layout;
    const std::size_t from = layout.starts[first];
    const std::size_t to = end < layout.starts.size() ? layout.starts[end] : layout.size;
    const std::size_t endLine = end < layout.starts.size() ? layout.lines[end] : layout.endLine;
    Lease room(w.rooms);
    char* const bytes = room.bytes(to - from);
    if (!ReadExactly(w.whole, layout.from + from, bytes, to - from)) {
        return false;
    }
    LineReader in;
    in.openMemory({bytes, to - from}, layout.lines[first]);
    names.reserve(end - first);
    FastaReader reader(w.mode, 0, window != nullptr ? window->matrix() : w.matrix, names);
    if (window != nullptr) {
        reader.sendRowsTo(window->sink());
    }
    // Rows after row 0, the first record's.
    return reader.readRecords(in, 1 + first, w.sites, w.firstName) && names.size() == end - first &&
           in.lineNumber() == endLine;
}

}  // namespace

ConversionOutcome ParallelReadFasta(LineReader& in, const RandomAccessInput* whole,
                                    ConversionMode mode, std::size_t likelyBytes,
                                    SiteMatrix& matrix, std::vector<NamedTaxon>& taxa,
                                    const ParallelConversionSettings& settings,
                                    std::string& readError,
                                    const std::function<void(std::size_t)>& told,
                                    WindowedRecords* windowed) {
    FastaReader reader(mode, likelyBytes, matrix, taxa);
    if (windowed != nullptr) {
        reader.sendRowsTo(windowed->sink());
    }
    const bool held = reader.readFirstRecord(in);
    const unsigned threads = ResolveThreads(settings.threads);
    if (!held || whole == nullptr || threads < 2 || in.sourceEnded() ||
        reader.heldOffset() >= whole->size() ||
        whole->size() - reader.heldOffset() < settings.smallestRest) {
        return reader.finish(in);
    }
    Layout layout;
    layout.from = reader.heldOffset();
    layout.size = whole->size() - layout.from;
    // From here on `in` is not read again (reads at offsets may move the
    // file's position): one thread goes on from a record's start on its own
    // reader, after the records in `taxa`.
    const auto oneThreadFrom = [&](std::size_t offset, std::size_t line) {
        reader.resumeAfter();
        LineReader again;
        again.openSource(std::make_unique<ReadOn>(*whole, layout.from + offset), 0, line);
        if (told) {
            again.onRead([&](std::size_t bytes) { told(layout.from + offset + bytes); });
        }
        const ConversionOutcome outcome = reader.finish(again);
        readError = again.readError();
        return outcome;
    };
    const std::string firstName = taxa.front().name;
    Rooms rooms;
    std::vector<std::size_t> first;
    std::vector<std::vector<NamedTaxon>> names;
    std::size_t accepted = 0;
    // Windows of chunks read ahead of one still read, until their turn.
    std::vector<std::unique_ptr<ChunkWindow>> windows;
    std::size_t windowsAccepted = 0;
    try {
        if (!FindRecords(*whole, threads, settings.pieceBytes, reader.heldLine(), rooms, layout)) {
            return oneThreadFrom(0, reader.heldLine());
        }
        if (windowed == nullptr) {
            // Every row at once, as the one-thread reader would end with.
            matrix.resizeRows(1 + layout.starts.size());
        }
        const std::size_t target = std::max(
            settings.leastChunkBytes, layout.size / (std::size_t{64} * std::max(threads, 1U)));
        first = PlanChunks(layout, target);
        const std::size_t chunks = first.size() - 1;
        names.resize(chunks);
        if (windowed != nullptr) {
            windows.resize(chunks);
        }
        std::mutex acceptLock;
        const ChunkWork work{*whole, layout, mode, matrix, rooms, reader.sites(), firstName};
        // Chunks after one that failed are read again on one thread anyway.
        std::atomic<std::size_t> failedAt{chunks};
        std::mutex doneLock;
        std::vector<char> done(chunks, 0);
        const std::thread::id caller = std::this_thread::get_id();
        std::size_t toldUpTo = 0;
        ParallelFor(threads, chunks, [&](std::size_t c) {
            if (c > failedAt.load(std::memory_order_relaxed)) {
                return;
            }
            std::unique_ptr<ChunkWindow> window =
                windowed != nullptr ? windowed->openChunk() : nullptr;
            if (!ReadChunk(work, first[c], first[c + 1], names[c], window.get())) {
                std::size_t seen = failedAt.load();
                while (c < seen && !failedAt.compare_exchange_weak(seen, c)) {
                }
                return;
            }
            if (windowed != nullptr) {
                // The chunks read whole go to the records in order as soon as
                // every chunk before them has, so that few wait in memory.
                const std::lock_guard<std::mutex> lock(acceptLock);
                windows[c] = std::move(window);
                while (windowsAccepted < chunks && windows[windowsAccepted] != nullptr) {
                    windowed->accept(*windows[windowsAccepted]);
                    windows[windowsAccepted].reset();
                    ++windowsAccepted;
                }
            }
            std::size_t upTo = 0;
            {
                const std::lock_guard<std::mutex> lock(doneLock);
                done[c] = 1;
                if (std::this_thread::get_id() != caller) {
                    return;
                }
                while (toldUpTo < chunks && done[toldUpTo] != 0) {
                    ++toldUpTo;
                }
                upTo = toldUpTo;
            }
            // Progress is told on the caller's thread only, as the one-thread
            // reader tells it.
            if (told && upTo > 0) {
                const std::size_t end = first[upTo];
                told(layout.from + (end < layout.starts.size() ? layout.starts[end] : layout.size));
            }
        });
        accepted = failedAt.load();
        std::size_t joined = taxa.size();
        for (std::size_t c = 0; c < accepted; ++c) {
            joined += names[c].size();
        }
        taxa.reserve(joined);
        for (std::size_t c = 0; c < accepted; ++c) {
            std::move(names[c].begin(), names[c].end(), std::back_inserter(taxa));
        }
    } catch (const std::bad_alloc&) {
        if (windowsAccepted > 0) {
            // The records already taken cannot be taken back.
            throw;
        }
        // Without the room for the plan, one thread still can.
        taxa.resize(1);
        return oneThreadFrom(0, reader.heldLine());
    }
    const std::size_t readTo =
        first[accepted] < layout.starts.size() ? layout.starts[first[accepted]] : layout.size;
    if (told && accepted > 0) {
        told(layout.from + readTo);
    }
    if (accepted + 1 < first.size()) {
        // From the first chunk that was not read as planned on, one thread
        // reads as ReadFasta would, with the lines' own numbers.
        return oneThreadFrom(readTo, layout.lines[first[accepted]]);
    }
    // Every record was read: the one-thread reader only closes the last.
    reader.resumeAfter();
    LineReader ended;
    ended.openMemory({}, layout.endLine);
    return reader.finish(ended);
}

}  // namespace tavlo
