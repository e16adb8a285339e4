#include <cerrno>
#include <cstring>

#include "platform/stream_io.h"

namespace tavlo::platform {

std::size_t ReadSome(std::FILE* file, char* data, std::size_t size, std::string& error) {
    errno = 0;
    const std::size_t got = std::fread(data, 1, size, file);
    if (got == 0 && std::ferror(file) != 0) {
        error = std::strerror(errno != 0 ? errno : EIO);
    }
    return got;
}

bool WriteAll(std::FILE* file, const char* data, std::size_t size, std::string& error) {
    errno = 0;
    if (std::fwrite(data, 1, size, file) != size) {
        error = std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}

}  // namespace tavlo::platform
