// Reads an input alignment line by line, with the format's own rules for
// what ends a line: CR LF is one line end, a lone CR is an ordinary character,
// and a Ctrl-Z (code 26) ends the input as if the file ended there, on every
// system (as a Windows text-mode stream would; Linux streams do not).
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/large_block.h"
#include "input/input_source.h"

namespace tavlo {

struct Line {
    std::string_view text;  // without its line end
    bool hasLineEnd = false;
};

class LineReader {
public:
    LineReader() = default;
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Reads from `source`, as OpenInput gives it (a file, standard input, a
    // gzip input); `sizeHint` as sizeHint() gives it. Its first line is
    // numbered `firstLine`.
    void openSource(std::unique_ptr<InputSource> source, std::size_t sizeHint,
                    std::size_t firstLine = 1);
    // Reads from memory instead of a file; `data` must outlive the reader.
    // Its first line is numbered `firstLine` (a part of a larger input).
    void openMemory(std::string_view data, std::size_t firstLine = 1);

    // Reads the next line into `line` (valid until the next read). Returns
    // false when the input had already ended, so that nothing could be read.
    bool readLine(Line& line) {
        const void* nl = pos_ < end_ ? std::memchr(data_ + pos_, '\n', end_ - pos_) : nullptr;
        if (nl == nullptr) {
            return readLineAcrossRefills(line);
        }
        takeLine(line, static_cast<const char*>(nl));
        return true;
    }

    // Reads the next line as readLine() does, unless it goes on past `limit`
    // characters with one for which `allowed` is false: then nothing is
    // taken, `line` is the line up to that character (without a line end),
    // `column` (from 1) its place, and the result is Refused. Such a line is
    // held only as far as the chunk that shows it.
    enum class Bounded { Line, End, Refused };
    Bounded readBoundedLine(Line& line, std::size_t limit, bool (*allowed)(char),
                            std::size_t& column);

    // The next character (a CR LF pair reads as one '\n') or EOF.
    int peek();
    int get();

    // True once a read has reached the end of the input; a read that stops
    // at a line end has not, even when nothing follows.
    [[nodiscard]] bool ranIntoEnd() const { return ranIntoEnd_; }
    // The number of the line that the next read starts on, from 1.
    [[nodiscard]] std::size_t lineNumber() const { return lineNumber_; }
    // The bytes of the input taken by reads so far, Ctrl-Z not counted.
    [[nodiscard]] std::size_t consumed() const { return bytesRead_ - (end_ - pos_); }
    // True once the reader holds the rest of the input (or has met a Ctrl-Z).
    [[nodiscard]] bool sourceEnded() const { return sourceEnded_; }
    // The size of a regular file, or 0 when it is not known.
    [[nodiscard]] std::size_t sizeHint() const { return sizeHint_; }
    // Empty, or the system's reason why reading failed.
    [[nodiscard]] const std::string& readError() const { return readError_; }
    // `told` hears the bytes read so far after every read from the source.
    void onRead(std::function<void(std::size_t)> told) { onRead_ = std::move(told); }

private:
    // Takes the line that ends at `nl`, within the buffer.
    void takeLine(Line& line, const char* nl) {
        std::size_t len = static_cast<std::size_t>(nl - (data_ + pos_));
        if (len > 0 && data_[pos_ + len - 1] == '\r') {
            --len;
        }
        line.text = std::string_view(data_ + pos_, len);
        line.hasLineEnd = true;
        pos_ = static_cast<std::size_t>(nl - data_) + 1;
        ++lineNumber_;
    }
    bool readLineAcrossRefills(Line& line);
    bool refill();
    void growBuffer();

    std::unique_ptr<InputSource> source_;
    // Filled by reads, so never cleared first.
    std::unique_ptr<char[], LargeBlockDeleter<char>> buffer_;
    std::size_t capacity_ = 0;
    const char* data_ = nullptr;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::size_t lineNumber_ = 1;
    std::size_t sizeHint_ = 0;
    bool sourceEnded_ = false;
    bool ranIntoEnd_ = false;
    std::size_t bytesRead_ = 0;
    std::function<void(std::size_t)> onRead_;
    std::string readError_;
};

}  // namespace tavlo
