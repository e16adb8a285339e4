// Reads an input alignment line by line, as a text-mode stream does on every
// platform: CR LF is one line end, a lone CR is an ordinary character and a
// Ctrl-Z ends the input as if the file ended there.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace tavlo {

struct Line {
    std::string_view text;  // without its line end
    bool hasLineEnd = false;
};

class LineReader {
public:
    LineReader() = default;
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Opens `path` for reading. Returns false with the system's reason in
    // `error` when it cannot be opened or is not a regular file or device.
    bool open(const std::string& path, std::string& error);
    // Reads from memory instead of a file; `data` must outlive the reader.
    void openMemory(std::string_view data);

    // Reads the next line into `line` (valid until the next read). Returns
    // false when the input had already ended, so that nothing could be read.
    bool readLine(Line& line);

    // The next character (a CR LF pair reads as one '\n') or EOF.
    int peek();
    int get();

    // True once a read has reached the end of the input; a read that stops
    // at a line end has not, even when nothing follows.
    [[nodiscard]] bool ranIntoEnd() const { return ranIntoEnd_; }
    // The number of the line that the next read starts on, from 1.
    [[nodiscard]] std::size_t lineNumber() const { return lineNumber_; }
    // The size of a regular file, or 0 when it is not known.
    [[nodiscard]] std::size_t sizeHint() const { return sizeHint_; }
    // Bytes taken from the input so far.
    [[nodiscard]] std::size_t consumed() const { return consumedBefore_ + pos_; }
    // Empty, or the system's reason why reading failed.
    [[nodiscard]] const std::string& readError() const { return readError_; }

private:
    bool refill();

    std::FILE* file_ = nullptr;
    std::unique_ptr<char[]> buffer_;  // filled by reads, so never cleared first
    std::size_t capacity_ = 0;
    const char* data_ = nullptr;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::size_t consumedBefore_ = 0;
    std::size_t lineNumber_ = 1;
    std::size_t sizeHint_ = 0;
    bool sourceEnded_ = false;
    bool ranIntoEnd_ = false;
    std::string readError_;
};

}  // namespace tavlo
