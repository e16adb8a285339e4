#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/linux_calls.h"

namespace tavlo::platform {

int OpenUnnamedTemporary(int folder) {
    // Naming the file later goes through /proc; without it the file could
    // never get its name.
    if (::access("/proc/self/fd", X_OK) != 0) {
        return -1;
    }
    return ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
}

int NameUnnamed(int file, int folder, const char* name) {
    const std::string proc = "/proc/self/fd/" + std::to_string(file);
    return ::linkat(AT_FDCWD, proc.c_str(), folder, name, AT_SYMLINK_FOLLOW);
}

int RenameNoReplace(int folder, const char* from, const char* to) {
    const int done = ::renameat2(folder, from, folder, to, RENAME_NOREPLACE);
    if (done != 0 && errno == EINVAL) {
        // A file system that cannot promise not to replace: the name is
        // checked first instead.
        struct stat st {};
        if (::fstatat(folder, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            errno = EEXIST;
            return -1;
        }
        return ::renameat(folder, from, folder, to);
    }
    return done;
}

bool ReadFileModeMask(mode_t& mask) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return false;
    }
    char line[256];
    unsigned value = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status) != nullptr) {
        found = std::sscanf(line, "Umask: %o", &value) == 1;
    }
    std::fclose(status);
    mask = static_cast<mode_t>(value);
    return found;
}

void StartWriteBack(int file, off_t offset, off_t size) {
    ::sync_file_range(file, offset, size, SYNC_FILE_RANGE_WRITE);
}

}  // namespace tavlo::platform
