// Reads an input alignment line by line, as a text-mode stream does on every
// platform: CR LF is one line end, a lone CR is an ordinary character and a
// Ctrl-Z ends the input as if the file ended there.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "input_source.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    // Reads from `source` (a gzip input, standard input, ...) instead of a
    // named file; `sizeHint` as sizeHint() gives it.
    void openSource(std::unique_ptr<InputSource> source, std::size_t sizeHint);
    // Reads from memory instead of a file; `data` must outlive the reader.
    void openMemory(std::string_view data);

    // Reads the next line into `line` (valid until the next read). Returns
    // false when the input had already ended, so that nothing could be read.
    bool readLine(Line& line) {
        const char* start = data_ + pos_;
        // The lines of a block are mostly as long as the one before, and a
        // search that knows where to look has no hard-to-predict exit.
        if (guess_ < end_ - pos_ && start[guess_] == '\n' && !HasLineEnd(start, guess_)) {
            takeLine(line, start + guess_);
            return true;
        }
        const char* nl = FindLineEnd(start, data_ + end_);
        if (nl == nullptr) {
            return readLineAcrossRefills(line);
        }
        guess_ = static_cast<std::size_t>(nl - start);
        takeLine(line, nl);
        return true;
    }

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
    // The first '\n' in [p, end), or null: sixteen characters at a time, as
    // most lines are short enough that a call would cost more than the search.
    static const char* FindLineEnd(const char* p, const char* end) {
#if defined(__SSE2__)
        const __m128i nl = _mm_set1_epi8('\n');
        for (; end - p >= 16; p += 16) {
            const int found = _mm_movemask_epi8(
                _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), nl));
            if (found != 0) {
                return p + __builtin_ctz(static_cast<unsigned>(found));
            }
        }
#endif
        for (; p < end; ++p) {
            if (*p == '\n') {
                return p;
            }
        }
        return nullptr;
    }
    // True when [p, p + n) holds a '\n'.
    static bool HasLineEnd(const char* p, std::size_t n) {
#if defined(__SSE2__)
        if (n >= 16) {
            const __m128i nl = _mm_set1_epi8('\n');
            __m128i found =
                _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16)), nl);
            for (std::size_t i = 0; i + 16 < n; i += 16) {
                found = _mm_or_si128(
                    found,
                    _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), nl));
            }
            return _mm_movemask_epi8(found) != 0;
        }
#endif
        return std::memchr(p, '\n', n) != nullptr;
    }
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

    std::FILE* file_ = nullptr;
    std::unique_ptr<InputSource> source_;
    std::unique_ptr<char[]> buffer_;  // filled by reads, so never cleared first
    std::size_t capacity_ = 0;
    const char* data_ = nullptr;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::size_t consumedBefore_ = 0;
    std::size_t lineNumber_ = 1;
    std::size_t guess_ = 0;  // the length of the last line found by a search
    std::size_t sizeHint_ = 0;
    bool sourceEnded_ = false;
    bool ranIntoEnd_ = false;
    std::string readError_;
};

}  // namespace tavlo
