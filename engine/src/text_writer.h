// A buffered writer for the result files. Lines end with the platform's text
// line end; every write is checked and the first failure is kept.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tavlo {

#ifdef _WIN32
inline constexpr std::string_view kLineEnd = "\r\n";
#else
inline constexpr std::string_view kLineEnd = "\n";
#endif

class TextWriter {
public:
    TextWriter() = default;
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    // Takes over an open stream; close() or the destructor closes it.
    void attach(std::FILE* file);
    // Collects everything in memory instead (for tests and fuzzing).
    void attachMemory(std::string* sink);

    void write(std::string_view text) {
        if (text.size() >= kFlushAt) {
            writeThrough(text);
            return;
        }
        buffer_.append(text);
        if (buffer_.size() >= kFlushAt) {
            flush();
        }
    }
    void put(char c) {
        buffer_.push_back(c);
        if (buffer_.size() >= kFlushAt) {
            flush();
        }
    }
    void lineEnd() { write(kLineEnd); }
    // The buffer itself, for formatting in place; call commit() after.
    std::string& buffer() { return buffer_; }
    void commit() {
        if (buffer_.size() >= kFlushAt) {
            flush();
        }
    }

    // Writes out and closes. Returns false with the system's reason in
    // `error` when any write or the close failed.
    bool close(std::string& error);
    [[nodiscard]] bool failed() const { return !error_.empty(); }

private:
    static constexpr std::size_t kFlushAt = std::size_t{1} << 20;
    void flush();
    // Writes a large text without copying it into the buffer first.
    void writeThrough(std::string_view text);

    std::FILE* file_ = nullptr;
    std::string* sink_ = nullptr;
    std::string buffer_;
    std::string error_;
};

}  // namespace tavlo
