#include "standard_output.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tavlo {

bool AttachStandardOutput(TextWriter& writer, std::string& error) {
    std::fflush(stdout);
#ifdef _WIN32
    const int fd = _dup(_fileno(stdout));
#else
    const int fd = ::dup(STDOUT_FILENO);
#endif
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
#ifdef _WIN32
    // The writer writes the platform's line ends itself.
    _setmode(fd, _O_BINARY);
    std::FILE* stream = _fdopen(fd, "wb");
#else
    std::FILE* stream = ::fdopen(fd, "wb");
#endif
    if (stream == nullptr) {
        error = std::strerror(errno);
#ifdef _WIN32
        _close(fd);
#else
        ::close(fd);
#endif
        return false;
    }
    writer.attach(stream);
    return true;
}

}  // namespace tavlo
