#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>

#include "platform/standard_output.h"

namespace tavlo::platform {

std::FILE* DuplicateStandardOutput(std::string& error) {
    std::fflush(stdout);
    const int fd = _dup(_fileno(stdout));
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    // The writer writes the platform's line ends itself.
    _setmode(fd, _O_BINARY);
    std::FILE* stream = _fdopen(fd, "wb");
    if (stream == nullptr) {
        error = std::strerror(errno);
        _close(fd);
    }
    return stream;
}

}  // namespace tavlo::platform
