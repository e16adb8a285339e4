/*
 * Fills the buffer with positioned reads, going on after short ones until the size is met or the
 * file ends.
 */
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/read_at.h"

namespace tavlo::platform {

std::size_t ReadAt(std::FILE* file, std::size_t offset, char* data, std::size_t size,
                   std::string& error) {
    const int fd = fileno(file);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t part = pread(fd, data + got, size - got, static_cast<off_t>(offset + got));
        if (part < 0 && errno == EINTR) {
            continue;
        }
        if (part < 0) {
            // Bytes read before the failure are still returned, so a short count means the end of
            // the file only while `error` is unset.
            error = std::strerror(errno);
            return got;
        }
        if (part == 0) {
            break;
        }
        got += static_cast<std::size_t>(part);
    }
    return got;
}

}  // namespace tavlo::platform
