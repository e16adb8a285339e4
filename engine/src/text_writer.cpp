/*
 * Gathers text in a buffer and passes it on in large pieces to a stream or a string. The first
 * error is kept and stops later writes to the stream; close() reports it.
 */
#include "text_writer.h"

#include <cerrno>
#include <cstring>

namespace tavlo {

// Does not write out the buffer: text still in it is lost unless close() ran before.
TextWriter::~TextWriter() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

void TextWriter::attach(std::FILE* file) {
    file_ = file;
    // The writer's own buffer already does the batching, so a second one in the stream would only
    // add copying.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    buffer_.reserve(kFlushAt + 4096);
}

void TextWriter::attachMemory(std::string* sink) { sink_ = sink; }

void TextWriter::flush() {
    if (buffer_.empty()) {
        return;
    }
    if (sink_ != nullptr) {
        sink_->append(buffer_);
    } else if (file_ != nullptr && error_.empty()) {
        // Cleared so that an older error is not reported; EIO stands in when the call sets none.
        errno = 0;
        if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
            error_ = std::strerror(errno != 0 ? errno : EIO);
        }
    }
    // Emptied after a failure too, so the buffer does not keep growing.
    buffer_.clear();
}

void TextWriter::writeThrough(std::string_view text) {
    // Earlier text must leave first to keep the order.
    flush();
    if (sink_ != nullptr) {
        sink_->append(text);
    } else if (file_ != nullptr && error_.empty()) {
        errno = 0;
        if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
            error_ = std::strerror(errno != 0 ? errno : EIO);
        }
    }
}

bool TextWriter::close(std::string& error) {
    flush();
    if (file_ != nullptr) {
        errno = 0;
        if (std::fflush(file_) != 0 && error_.empty()) {
            error_ = std::strerror(errno != 0 ? errno : EIO);
        }
        // The stream is closed even after an error, and the earlier reason is kept.
        if (std::fclose(file_) != 0 && error_.empty()) {
            error_ = std::strerror(errno != 0 ? errno : EIO);
        }
        file_ = nullptr;
    }
    error = error_;
    return error_.empty();
}

}  // namespace tavlo
