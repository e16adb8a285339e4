// How much more memory a run may take before the system or its container
// (a memory cgroup, as batch schedulers and container engines set one up)
// runs out: asked before the site matrix grows, so that an input too large
// for the machine is refused with figures instead of ending in the kernel's
// out-of-memory kill.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "platform/memory_limit.h"

namespace tavlo {

// A block that the room cannot hold.
class NotEnoughMemory : public std::bad_alloc {
public:
    NotEnoughMemory(std::uint64_t needed, std::uint64_t available, std::size_t line = 0)
        : needed_(needed), available_(available), line_(line) {}
    [[nodiscard]] const char* what() const noexcept override { return "not enough memory"; }
    [[nodiscard]] std::uint64_t needed() const { return needed_; }
    [[nodiscard]] std::uint64_t available() const { return available_; }
    // The input line whose reading needed the block, from 1; 0 where the
    // block grew for no one line.
    [[nodiscard]] std::size_t line() const { return line_; }
    // Names the line being read, where the block's owner could not.
    void atLine(std::size_t line) {
        if (line_ == 0) {
            line_ = line;
        }
    }

private:
    std::uint64_t needed_;
    std::uint64_t available_;
    std::size_t line_;
};

// `bytes`, or less where the room is smaller: for blocks sized by a guess.
std::size_t AffordableBytes(std::size_t bytes);

// Throws NotEnoughMemory when a new block of `bytes` does not fit in the
// room; blocks too small to matter are not checked. The refusal gives
// `needed` (what the whole work likely takes, at least `bytes`) and the room
// with the `held` bytes of the block that the new one replaces.
void CheckMemoryRoom(std::size_t bytes, std::size_t needed, std::size_t held);

// The same for a block from GrowLarge that grows from `held` bytes to
// `bytes`: where the system grows it without a copy, only the bytes it gains
// must fit.
void CheckMemoryGrowth(std::size_t bytes, std::size_t needed, std::size_t held);

}  // namespace tavlo
