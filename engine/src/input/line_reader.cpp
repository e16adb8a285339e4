#include "input/line_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/memory_room.h"
#include "base/text_chars.h"

namespace tavlo {

namespace {

// Small enough to stay in the core's second-level cache between the read
// and the conversion, and to cost few page faults on a small file.
constexpr std::size_t kChunk = std::size_t{1} << 18;

}  // namespace

void LineReader::openSource(std::unique_ptr<InputSource> source, std::size_t sizeHint,
                            std::size_t firstLine) {
    lineNumber_ = firstLine;
    source_ = std::move(source);
    sizeHint_ = sizeHint;
    capacity_ = kChunk;
    buffer_ = MakeLargeArray<char>(capacity_);
    data_ = buffer_.get();
}

void LineReader::openMemory(std::string_view data, std::size_t firstLine) {
    lineNumber_ = firstLine;
    // An empty view may hold no pointer at all, which memchr must not get.
    const char* z = data.empty()
                        ? nullptr
                        : static_cast<const char*>(std::memchr(data.data(), kCtrlZ, data.size()));
    data_ = data.data();
    end_ = z != nullptr ? static_cast<std::size_t>(z - data.data()) : data.size();
    bytesRead_ = end_;
    sizeHint_ = data.size();
    // Keeps refill() from reaching for source_ and buffer_, which this way of opening does not set
    // up.
    sourceEnded_ = true;
}

bool LineReader::refill() {
    if (sourceEnded_) {
        return false;
    }
    if (pos_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    if (end_ == capacity_) {
        growBuffer();
    }
    data_ = buffer_.get();
    const std::size_t got = source_->read(buffer_.get() + end_, capacity_ - end_);
    bytesRead_ += got;
    if (onRead_) {
        onRead_(bytesRead_);
    }
    if (got == 0) {
        readError_ = source_->error();
        sourceEnded_ = true;
        return false;
    }
    const char* z = static_cast<const char*>(std::memchr(buffer_.get() + end_, kCtrlZ, got));
    if (z != nullptr) {
        end_ = static_cast<std::size_t>(z - buffer_.get());
        sourceEnded_ = true;
        return true;
    }
    end_ += got;
    return true;
}

void LineReader::growBuffer() {
    // One line fills the buffer: it doubles, as long as the room holds it,
    // so that a line longer than the memory is refused rather than killed.
    const std::size_t grown = capacity_ * 2;
    if (grown < capacity_) {
        throw std::bad_alloc();
    }
    try {
        CheckMemoryGrowth(grown, grown, capacity_);
    } catch (NotEnoughMemory& e) {
        e.atLine(lineNumber_);
        throw;
    }
    char* block = static_cast<char*>(GrowLarge(buffer_.get(), capacity_, grown));
    static_cast<void>(buffer_.release());
    buffer_ =
        std::unique_ptr<char[], LargeBlockDeleter<char>>(block, LargeBlockDeleter<char>{grown});
    capacity_ = grown;
}

bool LineReader::readLineAcrossRefills(Line& line) {
    // Everything up to the end of the buffer has been searched already.
    std::size_t scanned = end_;
    for (;;) {
        const std::size_t before = pos_;
        if (!refill()) {
            // With nothing left over, the input ended right after a line end. Otherwise the rest
            // is a last line without one: a '\r' at its end stays in the text, and lineNumber_
            // does not advance.
            if (pos_ == end_) {
                ranIntoEnd_ = true;
                return false;
            }
            line.text = std::string_view(data_ + pos_, end_ - pos_);
            line.hasLineEnd = false;
            pos_ = end_;
            ranIntoEnd_ = true;
            return true;
        }
        // Follows the slide in refill(): with pos_ at 100 and the search done up to 150, the line
        // now starts at 0 and the search goes on at 50, so no byte is searched twice.
        scanned -= before - pos_;
        const void* nl = std::memchr(data_ + scanned, '\n', end_ - scanned);
        if (nl != nullptr) {
            takeLine(line, static_cast<const char*>(nl));
            return true;
        }
        scanned = end_;
    }
}

LineReader::Bounded LineReader::readBoundedLine(Line& line, std::size_t limit,
                                                bool (*allowed)(char), std::size_t& column) {
    // Characters of the line from pos_ on that have been looked at already;
    // a refill moves the line to the buffer's start, pos_ with it.
    std::size_t checked = 0;
    for (;;) {
        const char* start = data_ + pos_;
        const std::size_t available = end_ - pos_;
        const void* nl = std::memchr(start + checked, '\n', available - checked);
        const std::size_t upto =
            nl != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nl) - start)
                          : available;
        // With a limit of 10, the characters at 0 to 9 are never tested, and a refusal at index 10
        // gives column 11. The '\r' of a CR LF is tested like the others, since `upto` stops only
        // at the '\n'.
        for (std::size_t p = std::max(checked, limit); p < upto; ++p) {
            if (!allowed(start[p])) {
                column = p + 1;
                line.text = std::string_view(start, p + 1);
                line.hasLineEnd = false;
                return Bounded::Refused;
            }
        }
        if (nl != nullptr) {
            takeLine(line, static_cast<const char*>(nl));
            return Bounded::Line;
        }
        checked = upto;
        if (!refill()) {
            if (pos_ == end_) {
                ranIntoEnd_ = true;
                return Bounded::End;
            }
            line.text = std::string_view(data_ + pos_, end_ - pos_);
            line.hasLineEnd = false;
            pos_ = end_;
            ranIntoEnd_ = true;
            return Bounded::Line;
        }
    }
}

int LineReader::peek() {
    if (pos_ == end_ && !refill()) {
        return EOF;
    }
    if (data_[pos_] == '\r') {
        // A '\r' at the window's end needs the byte after it to tell a CR LF from a lone CR. The
        // result of refill() can be ignored: if nothing came, the test below fails and the '\r'
        // stands alone.
        if (pos_ + 1 == end_) {
            refill();
        }
        if (pos_ + 1 < end_ && data_[pos_ + 1] == '\n') {
            return '\n';
        }
    }
    // Through unsigned char, so that a byte of 255 does not read as EOF.
    return static_cast<unsigned char>(data_[pos_]);
}

int LineReader::get() {
    const int c = peek();
    if (c == EOF) {
        ranIntoEnd_ = true;
        return EOF;
    }
    if (c == '\n') {
        // peek() gives '\n' while pos_ is on a '\r' only for a pair, so both bytes are passed.
        if (data_[pos_] == '\r') {
            ++pos_;
        }
        ++lineNumber_;
    }
    ++pos_;
    return c;
}

}  // namespace tavlo
