#include "base/text_writer.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "base/memory_room.h"
#include "platform/stream_io.h"

namespace tavlo {

namespace {

// Beyond the flush size, so that a short write after a long one still fits.
constexpr std::size_t kSlack = 4096;

// Writes out and closes `file`; false with the reason.
bool CloseStream(std::FILE* file, std::string& error) {
    // Cleared so that an old value is not reported as the reason; EIO stands in where the call
    // sets none.
    errno = 0;
    bool ok = true;
    if (std::fflush(file) != 0) {
        error = std::strerror(errno != 0 ? errno : EIO);
        ok = false;
    }
    if (std::fclose(file) != 0 && ok) {
        error = std::strerror(errno != 0 ? errno : EIO);
        ok = false;
    }
    return ok;
}

}  // namespace

TextWriter::~TextWriter() {
    // The thread must end first, as its jobs use `file_` and may set it to null. Text still in the
    // buffer is not written here.
    behind_.reset();
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

void TextWriter::attach(std::FILE* file, bool toDisk) {
    file_ = file;
    toDisk_ = toDisk;
    std::setvbuf(file_, nullptr, _IONBF, 0);
    behind_ = std::make_unique<WriteBehind>();
}

void TextWriter::attachMemory(std::string* sink) { sink_ = sink; }

void TextWriter::makeRoom(std::size_t n) {
    flush();
    if (n > capacity_ || capacity_ < flushAt_ + kSlack) {
        // One very long line takes a buffer as long.
        const std::size_t capacity = std::max(n, flushAt_ + kSlack);
        CheckMemoryRoom(capacity, capacity, capacity_);
        capacity_ = capacity;
        data_.reset(new char[capacity_]);
    }
}

void TextWriter::flush() {
    if (size_ == 0) {
        return;
    }
    if (sink_ != nullptr) {
        sink_->append(data_.get(), size_);
    } else if (file_ != nullptr && error_.empty()) {
        delivered_ = true;
        // Pointer and size are captured by value, because the members change below while the job
        // may still run.
        const std::uint64_t posted = behind_->post([this, data = data_.get(), size = size_] {
            if (failedBehind_.load(std::memory_order_relaxed)) {
                return;
            }
            if (!platform::WriteAll(file_, data, size, errorBehind_)) {
                failedBehind_.store(true, std::memory_order_release);
                return;
            }
            if (toDisk_) {
                // The count still excludes this buffer, so it tells where the buffer starts among
                // the bytes written.
                platform::StartWriteBack(file_, writtenBehind_, size);
            }
            writtenBehind_ += size;
        });
        std::swap(data_, spare_);
        std::swap(capacity_, spareCapacity_);
        // The buffer that fills next is the one written before.
        behind_->waitFor(spareJob_);
        spareJob_ = posted;
    }
    size_ = 0;
    flushAt_ = std::min(2 * flushAt_, kLargestFlushAt);
}

void TextWriter::writeThrough(std::string_view text) {
    if (file_ != nullptr && sink_ == nullptr) {
        // Copied in buffer-sized pieces, as the text may be gone by the time
        // the writer's thread writes it.
        while (!text.empty()) {
            // A first text of 600000 characters goes as 262144, which are flushed and double the
            // limit, then 337856, which stay buffered.
            const std::size_t piece = std::min(text.size(), flushAt_);
            std::memcpy(extend(piece), text.data(), piece);
            text.remove_prefix(piece);
            if (size_ >= flushAt_) {
                flush();
            }
        }
        return;
    }
    flush();
    if (sink_ != nullptr) {
        sink_->append(text);
    }
}

void TextWriter::behind(std::function<void()> job) {
    if (behind_ != nullptr) {
        behind_->post(std::move(job));
    } else {
        // Without a stream the job runs at once, ahead of text still in the buffer.
        job();
    }
}

void TextWriter::closeBehind(std::function<bool(std::string&)> then) {
    // commit() flushes only a full buffer, so flush() must follow for the rest.
    commit();
    flush();
    if (file_ == nullptr) {
        return;
    }
    behind_->post([this, then = std::move(then)] {
        // A stream whose write failed is closed all the same; its reason
        // stays the write's.
        const bool written = !failedBehind_.load(std::memory_order_relaxed);
        std::string reason;
        const bool closedWell = CloseStream(file_, reason);
        file_ = nullptr;
        if (written && !closedWell) {
            errorBehind_ = reason;
        }
        const bool done = written && closedWell && (!then || then(errorBehind_));
        if (!done) {
            failedBehind_.store(true, std::memory_order_release);
        }
    });
}

bool TextWriter::closed(std::string& error) {
    if (behind_ != nullptr) {
        // Only after this wait may the caller read `errorBehind_`, a plain string that the thread
        // writes.
        behind_->wait();
    }
    if (error_.empty()) {
        error_ = errorBehind_;
    }
    error = error_;
    return error_.empty();
}

bool TextWriter::close(std::string& error) {
    closeBehind();
    return closed(error);
}

}  // namespace tavlo
