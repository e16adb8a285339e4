// An input that serves bytes from memory, for tests and benchmarks; runs
// read files and standard input through OpenInput.
#pragma once

#include <algorithm>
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

}  // namespace tavlo
