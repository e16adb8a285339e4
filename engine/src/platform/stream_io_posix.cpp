/*
 * Reads and writes through the C streams, turning failures into the system's reason text.
 */
#include <cerrno>
#include <cstring>

#include "platform/linux_calls.h"
#include "platform/stream_io.h"

namespace tavlo::platform {

std::size_t ReadSome(std::FILE* file, char* data, std::size_t size, std::string& error) {
    // Cleared so that an older error is not reported; if the failing call sets none, EIO stands
    // in.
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

void StartWriteBack(std::FILE* file, std::uint64_t offset, std::size_t size) {
    // The int descriptor selects a different overload, so this does not call itself.
    StartWriteBack(fileno(file), static_cast<off_t>(offset), static_cast<off_t>(size));
}

}  // namespace tavlo::platform
