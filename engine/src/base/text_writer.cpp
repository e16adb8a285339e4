#include "base/text_writer.h"

#include <algorithm>
#include <cerrno>

#include "platform/stream_io.h"

namespace tavlo {

namespace {

// Beyond the flush size, so that a short write after a long one still fits.
constexpr std::size_t kSlack = 4096;

}  // namespace

TextWriter::~TextWriter() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

void TextWriter::attach(std::FILE* file) {
    file_ = file;
    std::setvbuf(file_, nullptr, _IONBF, 0);
}

void TextWriter::attachMemory(std::string* sink) { sink_ = sink; }

void TextWriter::makeRoom(std::size_t n) {
    flush();
    if (n > capacity_) {
        capacity_ = std::max(n, kFlushAt + kSlack);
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
        platform::WriteAll(file_, data_.get(), size_, error_);
    }
    size_ = 0;
}

void TextWriter::writeThrough(std::string_view text) {
    flush();
    if (sink_ != nullptr) {
        sink_->append(text);
    } else if (file_ != nullptr && error_.empty()) {
        delivered_ = !text.empty() || delivered_;
        platform::WriteAll(file_, text.data(), text.size(), error_);
    }
}

bool TextWriter::close(std::string& error) {
    commit();
    flush();
    if (file_ != nullptr) {
        errno = 0;
        if (std::fflush(file_) != 0 && error_.empty()) {
            error_ = std::strerror(errno != 0 ? errno : EIO);
        }
        if (std::fclose(file_) != 0 && error_.empty()) {
            error_ = std::strerror(errno != 0 ? errno : EIO);
        }
        file_ = nullptr;
    }
    error = error_;
    return error_.empty();
}

}  // namespace tavlo
