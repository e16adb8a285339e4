/*
 * Opens the input through stdio and takes its size and snapshot from a single fstat of the open
 * descriptor, so both describe the file being read even if its name is replaced meanwhile.
 * SnapshotFrom turns each stat result into a snapshot, for open files and for names alike.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/input_file.h"

namespace tavlo::platform {

namespace {

constexpr std::int64_t kNanoseconds = 1'000'000'000;

FileSnapshot SnapshotFrom(const struct stat& st) {
    FileSnapshot s;
    if (!S_ISREG(st.st_mode)) {
        return s;
    }
    s.taken = true;
    s.volume = static_cast<std::uint64_t>(st.st_dev);
    s.index = static_cast<std::uint64_t>(st.st_ino);
    s.size = static_cast<std::uint64_t>(st.st_size);
    // Seconds and nanoseconds become one count: 5 s and 20 ns give 5'000'000'020.
    s.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * kNanoseconds + st.st_mtim.tv_nsec;
    s.changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * kNanoseconds + st.st_ctim.tv_nsec;
    return s;
}

}  // namespace

std::FILE* OpenInput(const std::string& path, std::size_t& size, FileSnapshot& snapshot,
                     std::string& error) {
    size = 0;
    snapshot = {};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    // A failed fstat is no error here: the stream is still returned, with size 0 and no snapshot.
    if (fstat(fileno(file), &st) == 0) {
        // fopen can succeed on a folder when only reading is asked for, so the kind is checked
        // after opening.
        if (S_ISDIR(st.st_mode)) {
            std::fclose(file);
            error = std::strerror(EISDIR);
            return nullptr;
        }
        if (S_ISREG(st.st_mode)) {
            size = static_cast<std::size_t>(st.st_size);
            snapshot = SnapshotFrom(st);
            // The system may then read ahead further.
            ::posix_fadvise(fileno(file), 0, 0, POSIX_FADV_SEQUENTIAL);
        }
    }
    return file;
}

std::FILE* StandardInput(std::size_t& size, FileSnapshot& snapshot) {
    size = 0;
    snapshot = {};
    struct stat st {};
    if (fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
        size = static_cast<std::size_t>(st.st_size);
        snapshot = SnapshotFrom(st);
    }
    return stdin;
}

FileSnapshot SnapshotOf(std::FILE* file) {
    struct stat st {};
    return fstat(fileno(file), &st) == 0 ? SnapshotFrom(st) : FileSnapshot{};
}

FileSnapshot SnapshotAt(const std::string& path) {
    struct stat st {};
    // A failure of any kind, not just a missing name, gives an untaken snapshot.
    return ::stat(path.c_str(), &st) == 0 ? SnapshotFrom(st) : FileSnapshot{};
}

}  // namespace tavlo::platform
