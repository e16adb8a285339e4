#include "convert/parallel_conversion.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/ordered_pieces.h"
#include "base/parallel_for.h"
#include "base/text_chars.h"

namespace tavlo {

namespace {

// The conversion loops may overwrite a row's cells up to this far past the
// sites they collect (conversion_kernels.h), which would reach into the piece
// after. So a piece's first sites, at least this many, are collected apart
// and put in place once every piece is done.
constexpr std::size_t kOverreach = 32;
// Read at a time to finish a line that goes on past the end of its piece.
constexpr std::size_t kTailBytes = std::size_t{1} << 16;

// What the conversion on several threads needs to know of the rest of the
// input after the first block; offsets are from the rest's start.
struct Layout {
    std::size_t from = 0;  // the rest's offset in the input
    std::size_t size = 0;  // up to a Ctrl-Z, which ends the input
    std::size_t lines = 0;
    // Blocks followed by their separator line, assuming N + 1 lines each.
    std::size_t blocks = 0;
    // For every block and the part after the last: where its first line
    // starts, that line's sites and whether it is blank, and the longest line
    // (with its CR) among the block's lines.
    std::vector<std::size_t> starts;
    std::vector<std::size_t> sites;
    std::vector<char> blank;
    std::vector<std::size_t> longest;

    [[nodiscard]] std::size_t lineStart(std::size_t line, std::size_t period) const {
        return line >= lines ? size : starts[line / period];
    }
};

// The facts of one line gathered in parts, for a line that goes on past its
// piece.
struct LineFacts {
    std::size_t length = 0;
    std::size_t sites = 0;
    bool blank = true;

    void add(const char* p, std::size_t n, bool reference) {
        length += n;
        if (reference) {
            sites += static_cast<std::size_t>(std::count_if(p, p + n, IsSiteCharacter));
            blank = blank && IsBlankLine({p, n});
        }
    }
};

// First reading: the line ends of every piece of the rest, and where a
// Ctrl-Z ends it. False when a read failed or the input's size is no longer
// the one it had when opened.
bool CountLines(const RandomAccessInput& whole, std::size_t from, unsigned threads,
                std::size_t pieceBytes, Rooms& rooms, Layout& layout,
                std::vector<std::size_t>& lineAt) {
    const std::size_t total = whole.size() - from;
    const std::size_t pieces = (total + pieceBytes - 1) / pieceBytes;
    std::vector<std::size_t> newlines(pieces, 0);
    std::vector<std::size_t> ctrlZ(pieces, total);
    std::vector<char> endsLine(pieces, 0);
    std::atomic<bool> failed{false};
    ParallelFor(threads, pieces, [&](std::size_t i) {
        Lease room(rooms);
        const std::size_t begin = i * pieceBytes;
        const std::size_t n = std::min(pieceBytes, total - begin);
        // Room for the later readings as well, so that it is taken once: the
        // pages of it that no reading fills are never touched.
        char* const bytes = room.bytes(std::size_t{4} * pieceBytes + kTailBytes);
        if (failed.load(std::memory_order_relaxed) || !ReadExactly(whole, from + begin, bytes, n)) {
            failed.store(true, std::memory_order_relaxed);
            return;
        }
        std::size_t used = n;
        if (const void* z = std::memchr(bytes, kCtrlZ, n); z != nullptr) {
            used = static_cast<std::size_t>(static_cast<const char*>(z) - bytes);
            ctrlZ[i] = begin + used;
        }
        newlines[i] = static_cast<std::size_t>(std::count(bytes, bytes + used, '\n'));
        endsLine[i] = used > 0 && bytes[used - 1] == '\n' ? 1 : 0;
    });
    char more = 0;
    std::string error;
    if (failed.load() || whole.readAt(whole.size(), &more, 1, error) != 0 || !error.empty()) {
        return false;
    }
    const auto z =
        std::find_if(ctrlZ.begin(), ctrlZ.end(), [&](std::size_t at) { return at < total; });
    layout.from = from;
    layout.size = z != ctrlZ.end() ? *z : total;
    const std::size_t used = (layout.size + pieceBytes - 1) / pieceBytes;
    lineAt.assign(used + 1, 0);
    for (std::size_t i = 0; i < used; ++i) {
        lineAt[i + 1] = lineAt[i] + newlines[i];
    }
    // The last line counts whether or not a line end closes it.
    const bool open = layout.size > 0 && endsLine[used - 1] == 0;
    layout.lines = lineAt[used] + (open ? 1 : 0);
    return true;
}

// Second reading: with every piece's first line number known, the blocks'
// starts, sites and longest lines.
bool FindBlocks(const RandomAccessInput& whole, std::size_t period, unsigned threads,
                std::size_t pieceBytes, Rooms& rooms, const std::vector<std::size_t>& lineAt,
                Layout& layout) {
    const std::size_t newlines = lineAt.back();
    layout.blocks = newlines / period;
    const std::size_t parts = layout.blocks + 1;
    layout.starts.assign(parts, layout.size);
    layout.sites.assign(parts, 0);
    layout.blank.assign(parts, 1);
    std::vector<std::atomic<std::size_t>> longest(parts);
    const std::size_t pieces = lineAt.size() - 1;
    const std::size_t size = layout.size;
    std::atomic<bool> failed{false};
    ParallelFor(threads, pieces, [&](std::size_t i) {
        Lease room(rooms);
        const std::size_t begin = i * pieceBytes;
        const std::size_t end = std::min(begin + pieceBytes, size);
        // One byte before the piece tells whether a line starts at its start.
        const std::size_t before = i > 0 ? 1 : 0;
        char* const bytes = room.bytes(pieceBytes + 1 + kTailBytes);
        if (failed.load(std::memory_order_relaxed) ||
            !ReadExactly(whole, layout.from + begin - before, bytes, end - begin + before)) {
            failed.store(true, std::memory_order_relaxed);
            return;
        }
        const char* const piece = bytes + before;
        std::size_t block = parts;
        std::size_t blockLongest = 0;
        const auto flush = [&] {
            if (block < parts) {
                std::size_t seen = longest[block].load(std::memory_order_relaxed);
                while (seen < blockLongest &&
                       !longest[block].compare_exchange_weak(seen, blockLongest)) {
                }
            }
        };
        std::size_t line = lineAt[i];
        std::size_t at = before == 0 || bytes[0] == '\n' ? 0 : end - begin;
        if (at != 0) {
            // The piece's first bytes end a line from the piece before.
            const void* nl = std::memchr(piece, '\n', end - begin);
            at = nl != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nl) - piece) + 1
                               : end - begin;
            line += nl != nullptr ? 1 : 0;
        }
        while (at < end - begin && !failed.load(std::memory_order_relaxed)) {
            const bool reference = line % period == 0;
            if (line / period != block) {
                flush();
                block = line / period;
                blockLongest = 0;
            }
            const void* nl = std::memchr(piece + at, '\n', end - begin - at);
            const std::size_t stop =
                nl != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nl) - piece)
                              : end - begin;
            LineFacts facts;
            facts.add(piece + at, stop - at, reference);
            if (nl == nullptr) {
                // The line goes on into the pieces after.
                char* const tail = bytes + pieceBytes + 1;
                for (std::size_t next = end; next < size;) {
                    const std::size_t n = std::min(kTailBytes, size - next);
                    if (!ReadExactly(whole, layout.from + next, tail, n)) {
                        failed.store(true, std::memory_order_relaxed);
                        break;
                    }
                    const void* tailEnd = std::memchr(tail, '\n', n);
                    const std::size_t part =
                        tailEnd != nullptr
                            ? static_cast<std::size_t>(static_cast<const char*>(tailEnd) - tail)
                            : n;
                    facts.add(tail, part, reference);
                    next = tailEnd != nullptr ? size : next + n;
                }
            }
            if (reference) {
                layout.starts[block] = begin + at;
                layout.sites[block] = facts.sites;
                layout.blank[block] = facts.blank ? 1 : 0;
            }
            blockLongest = std::max(blockLongest, facts.length);
            at = stop + 1;
            ++line;
        }
        flush();
    });
    layout.longest.resize(parts);
    for (std::size_t b = 0; b < parts; ++b) {
        layout.longest[b] = longest[b].load();
    }
    return !failed.load();
}

// One piece of the rest: whole blocks from line `start` on, the first of
// them up to line `headEnd` collected apart, up to line `end`.
struct Chunk {
    std::size_t start = 0;
    std::size_t headEnd = 0;
    std::size_t end = 0;
    std::size_t sitesBefore = 0;
    std::size_t headSites = 0;
    std::size_t sites = 0;  // known for every piece but the last
};

// Cuts the rest where blocks start, assuming that every block is N lines and
// one separator; where that is not so, a piece will not end where the next
// starts, and the conversion finds that out.
std::vector<Chunk> PlanChunks(const Layout& layout, const BlockState& state, unsigned threads,
                              const ParallelConversionSettings& settings, std::size_t& stride) {
    const std::size_t period = state.taxa + 1;
    const std::size_t blocks = layout.blocks;
    // Small pieces keep the texts waiting for the output few and in use
    // again soon.
    const std::size_t target =
        std::max(settings.leastChunkBytes, layout.size / (std::size_t{64} * std::max(threads, 1U)));
    const auto usableStart = [&](std::size_t b) { return layout.blank[b] == 0; };
    std::vector<Chunk> chunks(1);
    chunks[0].sitesBefore = state.blockStart;
    std::size_t nextCut = 1;
    for (std::size_t b = 1; b < blocks; ++b) {
        Chunk& open = chunks.back();
        if (b < nextCut || layout.starts[b] - layout.lineStart(open.start, period) < target ||
            !usableStart(b)) {
            continue;
        }
        // The new piece's first sites, collected apart, must cover what the
        // piece before may overwrite.
        std::size_t head = b;
        std::size_t headSites = 0;
        while (head < blocks && (headSites < kOverreach || !usableStart(head))) {
            headSites += layout.sites[head];
            ++head;
        }
        if (head >= blocks) {
            break;
        }
        open.end = b * period;
        for (std::size_t k = open.start / period; k < b; ++k) {
            open.sites += layout.sites[k];
        }
        Chunk next;
        next.start = b * period;
        next.headEnd = head * period;
        next.sitesBefore = open.sitesBefore + open.sites;
        next.headSites = headSites;
        chunks.push_back(next);
        nextCut = head + 1;
    }
    chunks.back().end = layout.lines;
    // A line is converted from its block's start, and the matrix must have
    // room for all of it there, as the one-thread pass would make.
    std::size_t before = state.blockStart;
    stride = 0;
    for (std::size_t b = 0; b <= blocks; ++b) {
        stride = std::max(stride, before + layout.longest[b]);
        before += layout.sites[b];
    }
    return chunks;
}

struct ChunkWork {
    const RandomAccessInput& whole;
    const Layout& layout;
    const BlockState& state;
    ConversionMode mode;
    SiteMatrix& matrix;
    Rooms& rooms;
    std::size_t firstLine;
    std::size_t lastChunk;
};

// Converts piece `k`, read again into a room of its own, into `text`, its
// first sites into `head`; true when it ended where the next piece starts,
// with the sites planned.
bool ConvertChunk(const ChunkWork& w, const Chunk& chunk, std::size_t k, std::string& text,
                  SiteMatrix& head, std::size_t& reached) {
    const std::size_t period = w.state.taxa + 1;
    const std::size_t from = w.layout.lineStart(chunk.start, period);
    const std::size_t headTo = w.layout.lineStart(chunk.headEnd, period);
    const std::size_t to = w.layout.lineStart(chunk.end, period);
    Lease room(w.rooms);
    char* const bytes = room.bytes(to - from);
    if (!ReadExactly(w.whole, w.layout.from + from, bytes, to - from)) {
        return false;
    }
    // The converted text is about as long as the piece: one allocation,
    // kept for the pieces after.
    text.clear();
    if (text.capacity() < to - from + 64) {
        text.reserve((to - from) + (to - from) / 4 + 64);
    }
    TextWriter out;
    out.attachMemory(&text);
    BlockState s = w.state;
    s.hasNext = false;
    std::size_t rest = chunk.start;
    if (chunk.headEnd > chunk.start) {
        // The room of a piece accepted earlier is used again.
        if (head.rows() != w.state.taxa || head.stride() < chunk.headSites + kOverreach) {
            head.reset(w.state.taxa, chunk.headSites + kOverreach);
        }
        LineReader in;
        in.openMemory({bytes, headTo - from}, w.firstLine + chunk.start);
        s.blockStart = 0;
        s.matrixFixed = false;
        const ConversionOutcome outcome = ConvertLaterBlocks(in, out, w.mode, head, s);
        if (!outcome.ok || !s.betweenBlocks || s.blockStart != chunk.headSites ||
            in.lineNumber() != w.firstLine + chunk.headEnd) {
            return false;
        }
        rest = chunk.headEnd;
    }
    const std::size_t restFrom = w.layout.lineStart(rest, period);
    LineReader in;
    in.openMemory({bytes + (restFrom - from), to - restFrom}, w.firstLine + rest);
    s.blockStart = chunk.sitesBefore + chunk.headSites;
    s.matrixFixed = true;
    const ConversionOutcome outcome = ConvertLaterBlocks(in, out, w.mode, w.matrix, s);
    std::string ignored;
    out.close(ignored);
    reached = s.blockStart;
    const bool last = k == w.lastChunk;
    return outcome.ok && !s.overflowed &&
           (last || (s.betweenBlocks && s.blockStart == chunk.sitesBefore + chunk.sites &&
                     in.lineNumber() == w.firstLine + chunk.end));
}

ConversionOutcome Joined(const ConversionOutcome& first, const ConversionOutcome& later) {
    ConversionOutcome outcome = later;
    outcome.headerSites = first.headerSites;
    outcome.headerLine = first.headerLine;
    return outcome;
}

}  // namespace

ConversionOutcome ParallelConversionPass(LineReader& in, const RandomAccessInput* whole,
                                         TextWriter& out, TextWriter& matrixFile,
                                         ConversionMode mode, SiteMatrix& matrix,
                                         std::size_t nameWidth,
                                         const ParallelConversionSettings& settings,
                                         std::string& readError,
                                         const std::function<void(std::size_t)>& told) {
    BlockState state;
    const ConversionOutcome first =
        ConvertFirstBlock(in, out, matrixFile, mode, matrix, state, kWidestTier, nameWidth);
    if (!first.ok) {
        return first;
    }
    const auto finish = [&](ConversionOutcome outcome) {
        outcome = Joined(first, outcome);
        if (outcome.ok) {
            matrix.setSiteCount(outcome.siteCount);
        }
        return outcome;
    };
    const unsigned threads = ResolveThreads(settings.threads);
    if (whole == nullptr || threads < 2 || !state.hasNext || !state.next.hasLineEnd ||
        in.sourceEnded() || out.failed() || state.nextOffset >= whole->size() ||
        whole->size() - state.nextOffset < settings.smallestRest) {
        return finish(ConvertLaterBlocks(in, out, mode, matrix, state));
    }
    // From here on `in` is not read again (reads at offsets may move the
    // file's position): one thread goes on from an offset on its own reader.
    const auto oneThreadFrom = [&](std::size_t offset, std::size_t line, std::size_t sites) {
        LineReader again;
        again.openSource(std::make_unique<ReadOn>(*whole, state.nextOffset + offset), 0,
                         state.nextLine + line);
        if (told) {
            again.onRead([&](std::size_t bytes) { told(state.nextOffset + offset + bytes); });
        }
        BlockState s = state;
        s.hasNext = false;
        s.blockStart = sites;
        const ConversionOutcome later = ConvertLaterBlocks(again, out, mode, matrix, s);
        readError = again.readError();
        return finish(later);
    };
    Rooms rooms;
    Layout layout;
    std::vector<Chunk> chunks;
    std::size_t stride = 0;
    try {
        std::vector<std::size_t> lineAt;
        if (!CountLines(*whole, state.nextOffset, threads, settings.pieceBytes, rooms, layout,
                        lineAt) ||
            !FindBlocks(*whole, state.taxa + 1, threads, settings.pieceBytes, rooms, lineAt,
                        layout)) {
            return oneThreadFrom(0, 0, state.blockStart);
        }
        chunks = PlanChunks(layout, state, threads, settings, stride);
        if (stride > matrix.stride()) {
            matrix.reserveSites(stride, state.blockStart);
        }
    } catch (const std::bad_alloc&) {
        // Without the room for the plan, one thread still can.
        return oneThreadFrom(0, 0, state.blockStart);
    }

    const std::size_t n = chunks.size();
    const ChunkWork work{*whole, layout, state, mode, matrix, rooms, state.nextLine, n - 1};
    // Pieces converted ahead of the output wait, so that memory holds a few
    // of their texts, not the whole output; each text's room is used again.
    const std::size_t ahead = std::min<std::size_t>(std::size_t{threads} + 2, n);
    std::vector<std::string> texts(ahead);
    std::vector<SiteMatrix> heads(ahead);
    std::vector<std::size_t> reached(n, 0);
    // States: 0 running, 1 converted, 2 to convert again, 3 converted with
    // its first sites in place.
    OrderedPieces pieces(n, ahead);
    const auto needsHead = [&](std::size_t k) { return k > 0 && chunks[k].headSites > 0; };
    // Once a piece and the piece before are both converted, the one before
    // can no longer overwrite the piece's first sites: whichever of the two
    // threads finishes last puts them in place, so that the output thread
    // only writes.
    const auto placeHead = [&](std::size_t k) {
        const Chunk& c = chunks[k];
        for (std::size_t t = 0; t < state.taxa; ++t) {
            std::memcpy(matrix.row(t) + c.sitesBefore, heads[k % ahead].row(t), c.headSites);
        }
        pieces.set(k, 3);
    };
    std::jthread converting([&] {
        ParallelFor(threads, n, [&](std::size_t k) {
            if (!pieces.waitForRoom(k)) {
                pieces.set(k, 2);
                return;
            }
            bool ok = false;
            try {
                ok = ConvertChunk(work, chunks[k], k, texts[k % ahead], heads[k % ahead],
                                  reached[k]);
            } catch (const std::bad_alloc&) {
                ok = false;
            }
            struct Places {
                bool own = false;
                bool next = false;
            };
            const Places place = pieces.update(k, [&](std::vector<int>& done) {
                done[k] = !ok ? 2 : needsHead(k) ? 1 : 3;
                Places p;
                if (ok) {
                    p.own = done[k] == 1 && (done[k - 1] == 1 || done[k - 1] == 3);
                    p.next = k + 1 < n && done[k + 1] == 1;
                }
                return p;
            });
            if (place.own) {
                placeHead(k);
            }
            if (place.next) {
                placeHead(k + 1);
            }
        });
    });
    const std::size_t period = state.taxa + 1;
    std::size_t accepted = 0;
    while (accepted < n && !out.failed()) {
        if (pieces.waitFor(accepted, 2) != 3) {
            break;
        }
        out.write(texts[accepted % ahead]);
        texts[accepted % ahead].clear();
        pieces.taken(accepted);
        ++accepted;
        if (told) {
            told(state.nextOffset + layout.lineStart(chunks[accepted - 1].end, period));
        }
    }
    pieces.stop();
    converting.join();

    if (out.failed()) {
        return finish(ConversionOutcome{});
    }
    if (accepted == n) {
        ConversionOutcome outcome;
        outcome.ok = true;
        outcome.siteCount = reached[n - 1];
        return finish(outcome);
    }
    // From the first piece that did not convert as planned on, one thread
    // reads as ConversionPass would, with the lines' own numbers.
    const Chunk& from = chunks[accepted];
    return oneThreadFrom(layout.lineStart(from.start, period), from.start, from.sitesBefore);
}

}  // namespace tavlo
