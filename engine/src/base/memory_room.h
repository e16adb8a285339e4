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

namespace tavlo {

// The bytes left under a cgroup's limit: `limit` ("max", or a number of
// bytes, as memory.max or memory.limit_in_bytes hold it) less `usage`
// (memory.current, memory.usage_in_bytes). None for no limit or a text that
// is no number.
std::optional<std::uint64_t> CgroupRoom(std::string_view limit, std::string_view usage);

// MemAvailable of a /proc/meminfo text, in bytes.
std::optional<std::uint64_t> MeminfoAvailable(std::string_view meminfo);

// The room of the running process as Linux's files under `root` give it
// ("" for the system itself, a folder laid out alike for tests): the least
// of MemAvailable and, for the process's memory cgroup and each cgroup
// above it (cgroup v2 or v1), its limit less its usage. None when no file
// tells.
std::optional<std::uint64_t> LinuxMemoryRoom(const std::string& root);

// The room of the running process on this system; none where it cannot be
// told.
std::optional<std::uint64_t> MemoryRoom();

// A block that the room cannot hold.
class NotEnoughMemory : public std::bad_alloc {
public:
    NotEnoughMemory(std::uint64_t needed, std::uint64_t available)
        : needed_(needed), available_(available) {}
    [[nodiscard]] const char* what() const noexcept override { return "not enough memory"; }
    [[nodiscard]] std::uint64_t needed() const { return needed_; }
    [[nodiscard]] std::uint64_t available() const { return available_; }

private:
    std::uint64_t needed_;
    std::uint64_t available_;
};

// `bytes`, or less where the room is smaller: for blocks sized by a guess.
std::size_t AffordableBytes(std::size_t bytes);

// Throws NotEnoughMemory when a new block of `bytes` does not fit in the
// room; blocks too small to matter are not checked. The refusal gives
// `needed` (what the whole work likely takes, at least `bytes`) and the room
// with the `held` bytes of the block that the new one replaces.
void CheckMemoryRoom(std::size_t bytes, std::size_t needed, std::size_t held);

}  // namespace tavlo
