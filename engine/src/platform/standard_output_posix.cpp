#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/standard_output.h"

namespace tavlo::platform {

std::FILE* DuplicateStandardOutput(std::string& error) {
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

}  // namespace tavlo::platform
