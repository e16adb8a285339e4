// A buffered writer for the result files. Lines end with the platform's text
// line end; every write is checked and the first failure is kept. A writer
// of a stream writes its full buffers on a thread of its own while the
// caller fills the next one.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/write_behind.h"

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

    // Takes over an open stream; close() or the destructor closes it. A
    // stream `toDisk` is to be flushed to the disk at its end: its bytes
    // start on their way there as each buffer is written.
    void attach(std::FILE* file, bool toDisk = false);
    // Collects everything in memory instead (for tests and fuzzing).
    void attachMemory(std::string* sink);

    void write(std::string_view text) {
        if (text.size() >= flushAt_) {
            writeThrough(text);
            return;
        }
        std::memcpy(extend(text.size()), text.data(), text.size());
        if (size_ >= flushAt_) {
            flush();
        }
    }
    void lineEnd() { write(kLineEnd); }
    // Room for `n` characters at the end of the buffer, left uninitialised
    // and counted as written: the caller fills every one of them before the
    // next write, then calls commit().
    char* extend(std::size_t n) {
        if (capacity_ - size_ < n) {
            makeRoom(n);
        }
        char* room = data_.get() + size_;
        size_ += n;
        return room;
    }
    // A text to format in place; call commit() after, before any other write.
    std::string& buffer() { return formatted_; }
    void commit() {
        if (!formatted_.empty()) {
            write(formatted_);
            formatted_.clear();
        }
        if (size_ >= flushAt_) {
            flush();
        }
    }

    // True once a write has failed: nothing more reaches the file, so the
    // run can stop its work. A write on the writer's thread is seen to fail
    // soon after it did.
    [[nodiscard]] bool failed() const {
        return !error_.empty() || failedBehind_.load(std::memory_order_acquire);
    }

    // Writes out and closes. Returns false with the system's reason in
    // `error` when any write or the close failed.
    bool close(std::string& error);
    // Runs `job` on the writer's thread, in order with the writes.
    void behind(std::function<void()> job);
    // Starts close() on the writer's thread and then, where all went well,
    // `then` (which fills its error on failure); closed() waits for both.
    // Nothing may be written in between.
    void closeBehind(std::function<bool(std::string&)> then = nullptr);
    bool closed(std::string& error);
    // True while attached to nothing: what it is given goes nowhere, so a
    // caller may leave it unformatted.
    [[nodiscard]] bool discards() const { return file_ == nullptr && sink_ == nullptr; }
    // True once any byte went past the buffer to the stream.
    [[nodiscard]] bool delivered() const { return delivered_; }

private:
    // The first buffer is small, so that a failing disk or a FIFO's reader
    // hears of the result early; each later one is twice as large, up to a
    // size at which the writer's thread makes few calls.
    static constexpr std::size_t kFirstFlushAt = std::size_t{1} << 18;
    static constexpr std::size_t kLargestFlushAt = std::size_t{1} << 22;
    void flush();
    // Flushes and, for a text longer than the buffer, grows it.
    void makeRoom(std::size_t n);
    // Writes a large text without copying it into the buffer first.
    void writeThrough(std::string_view text);

    std::FILE* file_ = nullptr;
    std::string* sink_ = nullptr;
    std::unique_ptr<char[]> data_;  // filled by writes, so never cleared first
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::size_t flushAt_ = kFirstFlushAt;
    // The buffer that the writer's thread writes while `data_` fills.
    std::unique_ptr<char[]> spare_;
    std::size_t spareCapacity_ = 0;
    std::uint64_t spareJob_ = 0;  // the writer's job that writes `spare_`
    std::string formatted_;
    std::string error_;
    // The writer's thread sets these; the caller reads them after a wait.
    std::string errorBehind_;
    std::atomic<bool> failedBehind_{false};
    std::uint64_t writtenBehind_ = 0;
    bool toDisk_ = false;
    bool delivered_ = false;
    // Declared last, so that its thread ends before anything it uses goes.
    std::unique_ptr<WriteBehind> behind_;
};

}  // namespace tavlo
