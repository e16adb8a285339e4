// Opening the input alignment, which a run reads once from start to end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tavlo::platform {

// What shows that a regular file was written, truncated or replaced: which
// file it is, its size and its modification and change times. Two snapshots
// of a file taken around its reading are equal only when nothing changed it
// in between. Pipes, FIFOs and devices get none (`taken` false).
struct FileSnapshot {
    bool taken = false;
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // in the system's own units
    std::int64_t changed = 0;

    bool operator==(const FileSnapshot&) const = default;
};

// Opens the file named `path` (UTF-8) for reading in binary mode and tells
// the system that it will be read sequentially. `size` is set to the size of
// a regular file and to 0 for anything else, `snapshot` to the open file's.
// Returns nullptr with the system's reason in `error`; a folder is refused
// as "Is a directory".
std::FILE* OpenInput(const std::string& path, std::size_t& size, FileSnapshot& snapshot,
                     std::string& error);
// Standard input, switched to binary mode; `size` and `snapshot` as for
// OpenInput.
std::FILE* StandardInput(std::size_t& size, FileSnapshot& snapshot);

// The snapshot of the open file `file` as it stands now.
FileSnapshot SnapshotOf(std::FILE* file);
// The snapshot of the file that `path` names now, links followed; none when
// the name names nothing.
FileSnapshot SnapshotAt(const std::string& path);

}  // namespace tavlo::platform
