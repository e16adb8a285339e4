/*
 * Works out how many bytes the process may still take from texts that Linux serves as files. Each
 * text is read whole and parsed into an optional number, where none means that the source tells
 * nothing. LinuxMemoryRoom starts from the available memory and lowers it to the room of the
 * process's memory cgroups, walking from each group up to the top of its hierarchy.
 */
#include "platform/memory_limit.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

namespace tavlo {

namespace {

std::string_view Trimmed(std::string_view text) {
    const std::size_t from = text.find_first_not_of(" \t\r\n");
    if (from == std::string_view::npos) {
        return {};
    }
    const std::size_t to = text.find_last_not_of(" \t\r\n");
    return text.substr(from, to - from + 1);
}

// The whole trimmed text must be one unsigned decimal number: "max", "-1", "12 kB", an empty text
// and a value over 64 bits all give none.
std::optional<std::uint64_t> Number(std::string_view text) {
    text = Trimmed(text);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    // Reads until the stream ends instead of asking for a size first, since files under /proc
    // report a size of zero.
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// None stands for "no limit known", not for zero, so it never replaces a number, and any number
// replaces it.
void TakeLeast(std::optional<std::uint64_t>& room, std::optional<std::uint64_t> other) {
    if (other && (!room || *other < *room)) {
        room = other;
    }
}

// Limit less usage for the cgroup at `path` in the hierarchy mounted at
// `mount`, and for every cgroup above it: a parent's limit binds its
// children too. A folder that the mount does not show (a container that
// sees only its own part of the hierarchy) is passed over.
std::optional<std::uint64_t> HierarchyRoom(const std::string& mount, std::string path,
                                           const char* limitFile, const char* usageFile) {
    std::optional<std::uint64_t> room;
    for (;;) {
        const std::string folder = mount + path;
        const std::optional<std::string> limit = Slurp(folder + "/" + limitFile);
        const std::optional<std::string> usage = Slurp(folder + "/" + usageFile);
        if (limit && usage) {
            TakeLeast(room, CgroupRoom(*limit, *usage));
        }
        if (path.empty() || path == "/") {
            return room;
        }
        const std::size_t slash = path.find_last_of('/');
        // Cuts the last component: "/a/b" becomes "/a" and then "", which reads the files of the
        // mount itself and ends the loop.
        path.resize(slash == std::string::npos ? 0 : slash);
    }
}

}  // namespace

std::optional<std::uint64_t> CgroupRoom(std::string_view limit, std::string_view usage) {
    const std::optional<std::uint64_t> bytes = Number(limit);
    const std::optional<std::uint64_t> used = Number(usage);
    if (!bytes || !used) {
        return std::nullopt;
    }
    // Usage can stand above the limit, where the unsigned difference would wrap to a huge number;
    // that case gives 0. A limit of 1000 with 400 used leaves 600.
    return *bytes > *used ? *bytes - *used : 0;
}

std::optional<std::uint64_t> MeminfoAvailable(std::string_view meminfo) {
    constexpr std::string_view kField = "MemAvailable:";
    std::size_t at = meminfo.find(kField);
    // Accepts the field only at the start of a line, so the same text inside a longer field name
    // is passed over.
    while (at != std::string_view::npos && at > 0 && meminfo[at - 1] != '\n') {
        at = meminfo.find(kField, at + 1);
    }
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view value = meminfo.substr(at + kField.size());
    value = value.substr(0, value.find('\n'));
    value = Trimmed(value);
    const std::size_t unit = value.find(' ');
    // For "MemAvailable:  2048 kB" the number is 2048 and the result 2097152 bytes. Without a
    // space `unit` is npos, the whole value is parsed, and a bare number counts as kibibytes too.
    const std::optional<std::uint64_t> kibibytes = Number(value.substr(0, unit));
    if (!kibibytes || (unit != std::string_view::npos && Trimmed(value.substr(unit)) != "kB")) {
        return std::nullopt;
    }
    return *kibibytes * 1024;
}

std::optional<std::uint64_t> LinuxMemoryRoom(const std::string& root) {
    std::optional<std::uint64_t> room;
    if (const std::optional<std::string> meminfo = Slurp(root + "/proc/meminfo")) {
        room = MeminfoAvailable(*meminfo);
    }
    const std::optional<std::string> groups = Slurp(root + "/proc/self/cgroup");
    if (!groups) {
        return room;
    }
    // Lines "ID:CONTROLLERS:PATH"; cgroup v2 has the one line "0::PATH".
    std::istringstream lines(*groups);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) {
            continue;
        }
        const std::string controllers = line.substr(first + 1, second - first - 1);
        // The path is all that follows the second colon, so colons within it are kept:
        // "5:cpu,memory:/a:b" gives "cpu,memory" and "/a:b".
        const std::string path = line.substr(second + 1);
        if (controllers.empty()) {
            // Unified only or beside the older hierarchies.
            for (const char* mount : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"}) {
                // Both mounts are tried; one that does not exist yields none and leaves `room` as
                // it is.
                TakeLeast(room, HierarchyRoom(root + mount, path, "memory.max", "memory.current"));
            }
            continue;
        }
        std::istringstream names(controllers);
        for (std::string name; std::getline(names, name, ',');) {
            if (name == "memory") {
                TakeLeast(room, HierarchyRoom(root + "/sys/fs/cgroup/memory", path,
                                              "memory.limit_in_bytes", "memory.usage_in_bytes"));
            }
        }
    }
    return room;
}

}  // namespace tavlo
