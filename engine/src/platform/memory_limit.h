// What the system tells of the memory a process may still take: Linux's
// accounts read from its files, or the system's own call elsewhere.
#pragma once

#include <cstdint>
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

}  // namespace tavlo
