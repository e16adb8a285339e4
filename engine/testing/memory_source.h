// Inputs that serve bytes from memory, for tests and benchmarks; runs read
// files and standard input through OpenInput.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "convert/parallel_conversion.h"
#include "input/input_source.h"

namespace tavlo {

inline std::unique_ptr<InputSource> MemorySource(std::string bytes) {
    return Prefixed(std::move(bytes), nullptr);
}

// A text in memory read at any offset, as the parallel conversion reads a
// plain file; `text` must outlive it.
class MemoryAtOffsets final : public RandomAccessInput {
public:
    explicit MemoryAtOffsets(const std::string& text) : text_(text) {}
    [[nodiscard]] std::size_t size() const override { return text_.size(); }
    std::size_t readAt(std::size_t offset, char* to, std::size_t n,
                       std::string& /*error*/) const override {
        const std::size_t part = offset < text_.size() ? std::min(n, text_.size() - offset) : 0;
        std::memcpy(to, text_.data() + offset, part);
        return part;
    }

private:
    const std::string& text_;
};

// Serves a text a few bytes a read, as a file or a pipe may, so that the
// line reader never holds the whole of a small input.
class TrickleSource final : public InputSource {
public:
    explicit TrickleSource(std::string text) : text_(std::move(text)) {}
    std::size_t read(char* to, std::size_t n) override {
        const std::size_t part = std::min({n, text_.size() - at_, std::size_t{61}});
        std::copy_n(text_.data() + at_, part, to);
        at_ += part;
        return part;
    }
    [[nodiscard]] const std::string& error() const override { return error_; }

private:
    std::string text_;
    std::size_t at_ = 0;
    std::string error_;
};

// A file cut short after it was opened: once `cutNow` is set, or after the
// first `cutAfter` reads, reads at offsets meet its new end, or fail there
// when `failing`. Both texts must outlive it.
class CutShortAtOffsets final : public RandomAccessInput {
public:
    CutShortAtOffsets(const std::string& full, const std::string& cut) : full_(full), cut_(cut) {}
    [[nodiscard]] std::size_t size() const override { return full_.size(); }
    std::size_t readAt(std::size_t offset, char* to, std::size_t n,
                       std::string& error) const override {
        const bool cut = ++reads > cutAfter || cutNow.load();
        const std::string& text = cut ? cut_ : full_;
        const std::size_t part = offset < text.size() ? std::min(n, text.size() - offset) : 0;
        std::copy_n(text.data() + std::min(offset, text.size()), part, to);
        if (failing && part < n && offset + part < full_.size()) {
            error = "Input/output error";
        }
        return part;
    }
    std::atomic<bool> cutNow{false};
    std::size_t cutAfter = SIZE_MAX;
    bool failing = false;
    mutable std::atomic<std::size_t> reads{0};

private:
    const std::string& full_;
    const std::string& cut_;
};

// The start of line `line` (from 1) of `text`, for tests that change a
// text at a line.
inline std::size_t LineAt(const std::string& text, std::size_t line) {
    std::size_t at = 0;
    for (std::size_t l = 1; l < line; ++l) {
        at = text.find('\n', at) + 1;
    }
    return at;
}

}  // namespace tavlo
