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

#include "base/large_block.h"
#include "base/parallel_for.h"

namespace tavlo {

namespace {

constexpr char kCtrlZ = '\x1a';
// The conversion loops may overwrite a row's cells up to this far past the
// sites they collect (conversion_kernels.h), which would reach into the piece
// after. So a piece's first sites, at least this many, are collected apart
// and put in place once every piece is done.
constexpr std::size_t kOverreach = 32;

bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

// The rest of the input after the first block, with the offset of every line
// end in it.
struct Rest {
    std::unique_ptr<char[], LargeBlockDeleter<char>> bytes;
    std::size_t size = 0;  // up to a Ctrl-Z, which ends the input
    std::vector<std::size_t> ends;

    [[nodiscard]] std::size_t lineCount() const {
        return ends.size() + (ends.empty() ? (size > 0 ? 1 : 0) : (ends.back() + 1 < size ? 1 : 0));
    }
    [[nodiscard]] std::size_t lineStart(std::size_t line) const {
        return line == 0 ? 0 : line <= ends.size() ? ends[line - 1] + 1 : size;
    }
    [[nodiscard]] std::string_view text(std::size_t line) const {
        const std::size_t start = lineStart(line);
        const std::size_t end = line < ends.size() ? ends[line] : size;
        return {bytes.get() + start, end - start};
    }
};

// Reads bytes [from, whole.size()) on all threads and finds their line ends.
// False when a read failed or the input has grown since it was opened: the
// reader on one thread then goes on and meets what it meets.
bool ReadRest(const RandomAccessInput& whole, std::size_t from, unsigned threads,
              std::size_t pieceBytes, Rest& rest) {
    const std::size_t size = whole.size() - from;
    // A large block takes few page faults, as the site matrix does.
    rest.bytes = MakeLargeArray<char>(size);
    const std::size_t pieces = (size + pieceBytes - 1) / pieceBytes;
    std::vector<std::vector<std::size_t>> ends(pieces);
    std::vector<std::size_t> ctrlZ(pieces, size);
    std::atomic<bool> failed{false};
    char* const bytes = rest.bytes.get();
    ParallelFor(threads, pieces, [&](std::size_t i) {
        const std::size_t begin = i * pieceBytes;
        const std::size_t n = std::min(pieceBytes, size - begin);
        bool refused = false;
        if (whole.readAt(from + begin, bytes + begin, n, refused) != n || refused) {
            failed.store(true, std::memory_order_relaxed);
            return;
        }
        const char* p = bytes + begin;
        const char* end = p + n;
        if (const void* z = std::memchr(p, kCtrlZ, n); z != nullptr) {
            end = static_cast<const char*>(z);
            ctrlZ[i] = static_cast<std::size_t>(end - bytes);
        }
        std::vector<std::size_t>& found = ends[i];
        for (const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
             nl != nullptr; nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
            found.push_back(static_cast<std::size_t>(static_cast<const char*>(nl) - bytes));
            p = static_cast<const char*>(nl) + 1;
        }
    });
    char more = 0;
    bool refused = false;
    if (failed.load() || whole.readAt(whole.size(), &more, 1, refused) != 0 || refused) {
        return false;
    }
    const auto z =
        std::find_if(ctrlZ.begin(), ctrlZ.end(), [&](std::size_t at) { return at < size; });
    rest.size = z != ctrlZ.end() ? *z : size;
    std::size_t total = 0;
    for (const auto& found : ends) {
        total += found.size();
    }
    rest.ends.reserve(total);
    for (const auto& found : ends) {
        for (const std::size_t at : found) {
            if (at >= rest.size) {
                break;
            }
            rest.ends.push_back(at);
        }
    }
    return true;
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
std::vector<Chunk> PlanChunks(const Rest& rest, const BlockState& state, unsigned threads,
                              const ParallelConversionSettings& settings, std::size_t& stride) {
    const std::size_t period = state.taxa + 1;
    const std::size_t lines = rest.lineCount();
    // Blocks followed by their separator line.
    const std::size_t blocks = rest.ends.size() / period;
    std::vector<std::size_t> sites(blocks + 1, 0);
    std::vector<std::size_t> longest(blocks + 1, 0);
    ParallelFor(threads, blocks + 1, [&](std::size_t b) {
        const std::size_t first = b * period;
        const std::size_t last = std::min(first + period, lines);
        if (first < lines) {
            const std::string_view reference = rest.text(first);
            sites[b] = static_cast<std::size_t>(
                std::count_if(reference.begin(), reference.end(), IsSiteCharacter));
        }
        for (std::size_t line = first; line < last; ++line) {
            longest[b] = std::max(longest[b], rest.text(line).size());
        }
    });
    // Small pieces keep the texts waiting for the output few and in use
    // again soon.
    const std::size_t target =
        std::max(settings.leastChunkBytes, rest.size / (std::size_t{64} * std::max(threads, 1U)));
    const auto usableStart = [&](std::size_t b) { return !IsBlank(rest.text(b * period)); };
    std::vector<Chunk> chunks(1);
    chunks[0].sitesBefore = state.blockStart;
    std::size_t nextCut = 1;
    for (std::size_t b = 1; b < blocks; ++b) {
        Chunk& open = chunks.back();
        if (b < nextCut || rest.lineStart(b * period) - rest.lineStart(open.start) < target ||
            !usableStart(b)) {
            continue;
        }
        // The new piece's first sites, collected apart, must cover what the
        // piece before may overwrite.
        std::size_t head = b;
        std::size_t headSites = 0;
        while (head < blocks && (headSites < kOverreach || !usableStart(head))) {
            headSites += sites[head];
            ++head;
        }
        if (head >= blocks) {
            break;
        }
        open.end = b * period;
        for (std::size_t k = open.start / period; k < b; ++k) {
            open.sites += sites[k];
        }
        Chunk next;
        next.start = b * period;
        next.headEnd = head * period;
        next.sitesBefore = open.sitesBefore + open.sites;
        next.headSites = headSites;
        chunks.push_back(next);
        nextCut = head + 1;
    }
    chunks.back().end = lines;
    // A line is converted from its block's start, and the matrix must have
    // room for all of it there, as the one-thread pass would make.
    std::size_t before = state.blockStart;
    stride = 0;
    for (std::size_t b = 0; b <= blocks; ++b) {
        stride = std::max(stride, before + longest[b]);
        before += sites[b];
    }
    return chunks;
}

struct ChunkWork {
    const Rest& rest;
    const BlockState& state;
    ConversionMode mode;
    SiteMatrix& matrix;
    std::size_t firstLine;
    std::size_t lastChunk;
};

std::string_view Bytes(const Rest& rest, std::size_t fromLine, std::size_t toLine) {
    const std::size_t from = rest.lineStart(fromLine);
    return {rest.bytes.get() + from, rest.lineStart(toLine) - from};
}

// Converts piece `k` into `text`, its first sites into `head`; true when it
// ended where the next piece starts, with the sites planned.
bool ConvertChunk(const ChunkWork& w, const Chunk& chunk, std::size_t k, std::string& text,
                  SiteMatrix& head, std::size_t& reached) {
    // The converted text is about as long as the piece: one allocation.
    text.clear();
    text.reserve(w.rest.lineStart(chunk.end) - w.rest.lineStart(chunk.start) + 64);
    TextWriter out;
    out.attachMemory(&text);
    BlockState s = w.state;
    s.hasNext = false;
    std::size_t from = chunk.start;
    if (chunk.headEnd > chunk.start) {
        head.reset(w.state.taxa, chunk.headSites + kOverreach);
        LineReader in;
        in.openMemory(Bytes(w.rest, chunk.start, chunk.headEnd), w.firstLine + chunk.start);
        s.blockStart = 0;
        s.matrixFixed = false;
        const ConversionOutcome outcome = ConvertLaterBlocks(in, out, w.mode, head, s);
        if (!outcome.ok || !s.betweenBlocks || s.blockStart != chunk.headSites) {
            return false;
        }
        from = chunk.headEnd;
    }
    LineReader in;
    in.openMemory(Bytes(w.rest, from, chunk.end), w.firstLine + from);
    s.blockStart = chunk.sitesBefore + chunk.headSites;
    s.matrixFixed = true;
    const ConversionOutcome outcome = ConvertLaterBlocks(in, out, w.mode, w.matrix, s);
    std::string ignored;
    out.close(ignored);
    reached = s.blockStart;
    const bool last = k == w.lastChunk;
    return outcome.ok && !s.overflowed &&
           (last || (s.betweenBlocks && s.blockStart == chunk.sitesBefore + chunk.sites));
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
                                         const std::function<void(std::size_t)>& told) {
    BlockState state;
    const ConversionOutcome first = ConvertFirstBlock(in, out, matrixFile, mode, matrix, state,
                                                      ConversionLoops::ThirtyTwo, nameWidth);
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
    const auto oneThread = [&] { return finish(ConvertLaterBlocks(in, out, mode, matrix, state)); };
    if (whole == nullptr || threads < 2 || !state.hasNext || !state.next.hasLineEnd ||
        in.sourceEnded() || out.failed() || state.nextOffset >= whole->size() ||
        whole->size() - state.nextOffset < settings.smallestRest) {
        return oneThread();
    }
    Rest rest;
    std::vector<Chunk> chunks;
    std::size_t stride = 0;
    try {
        if (!ReadRest(*whole, state.nextOffset, threads, settings.pieceBytes, rest)) {
            return oneThread();
        }
        chunks = PlanChunks(rest, state, threads, settings, stride);
        if (stride > matrix.stride()) {
            matrix.reserveSites(stride, state.blockStart);
        }
    } catch (const std::bad_alloc&) {
        // Without the room for the rest in memory, one thread still can.
        return oneThread();
    }

    const std::size_t n = chunks.size();
    const ChunkWork work{rest, state, mode, matrix, state.nextLine, n - 1};
    // Pieces converted ahead of the output wait, so that memory holds a few
    // of their texts, not the whole output; each text's room is used again.
    const std::size_t ahead = std::min<std::size_t>(std::size_t{2} * threads + 2, n);
    std::vector<std::string> texts(ahead);
    std::vector<SiteMatrix> heads(n);
    std::vector<std::size_t> reached(n, 0);
    std::vector<std::atomic<int>> done(n);  // 0 running, 1 converted, 2 to convert again
    std::atomic<std::size_t> written{0};
    std::atomic<bool> stop{false};
    std::jthread converting([&] {
        ParallelFor(threads, n, [&](std::size_t k) {
            for (std::size_t w = written.load(); k >= w + ahead && !stop.load();
                 w = written.load()) {
                written.wait(w);
            }
            bool ok = false;
            if (!stop.load()) {
                try {
                    ok = ConvertChunk(work, chunks[k], k, texts[k % ahead], heads[k],
                                      reached[k]);
                } catch (const std::bad_alloc&) {
                    ok = false;
                }
            }
            done[k].store(ok ? 1 : 2);
            done[k].notify_all();
        });
    });
    std::size_t accepted = 0;
    while (accepted < n && !out.failed()) {
        done[accepted].wait(0);
        if (done[accepted].load() != 1) {
            break;
        }
        out.write(texts[accepted % ahead]);
        texts[accepted % ahead].clear();
        ++accepted;
        written.store(accepted);
        written.notify_all();
        if (told) {
            told(state.nextOffset + rest.lineStart(chunks[accepted - 1].end));
        }
    }
    stop.store(true);
    written.store(n);
    written.notify_all();
    converting.join();

    // Every piece is done, so none can overwrite its neighbour's first sites.
    for (std::size_t k = 1; k < accepted; ++k) {
        const Chunk& c = chunks[k];
        for (std::size_t t = 0; t < state.taxa && c.headSites > 0; ++t) {
            std::memcpy(matrix.row(t) + c.sitesBefore, heads[k].row(t), c.headSites);
        }
    }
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
    LineReader again;
    again.openMemory(Bytes(rest, from.start, rest.lineCount()), state.nextLine + from.start);
    BlockState s = state;
    s.hasNext = false;
    s.blockStart = from.sitesBefore;
    const ConversionOutcome later = ConvertLaterBlocks(again, out, mode, matrix, s);
    if (told) {
        told(state.nextOffset + rest.size);
    }
    return finish(later);
}

}  // namespace tavlo
