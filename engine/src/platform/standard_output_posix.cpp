/*
 * Duplicates standard output as a separate stream and identifies open files by device and inode.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/standard_output.h"

namespace tavlo::platform {

std::FILE* DuplicateStandardOutput(std::string& error) {
    // Text still buffered in stdout goes out ahead of the new stream's.
    std::fflush(stdout);
    const int fd = ::dup(STDOUT_FILENO);
    std::FILE* stream = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (stream == nullptr) {
        error = std::strerror(errno);
        if (fd >= 0) {
            ::close(fd);
        }
    }
    return stream;
}

FileIdentity StreamIdentity(int stream) {
    FileIdentity id;
    struct stat st {};
    // Terminals and /dev/null are character devices and keep the default identity.
    if (::fstat(stream, &st) == 0 && !S_ISCHR(st.st_mode)) {
        id.exists = true;
        id.volume = st.st_dev;
        id.index = st.st_ino;
    }
    return id;
}

}  // namespace tavlo::platform
