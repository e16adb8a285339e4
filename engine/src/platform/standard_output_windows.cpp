/*
 * Duplicates standard output as a binary stream and identifies the file behind a standard
 * descriptor by its volume serial number and file index.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/standard_output.h"

namespace tavlo::platform {

std::FILE* DuplicateStandardOutput(std::string& error) {
    // Text still buffered in stdout goes out first, ahead of what the new stream writes.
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
        // _fdopen takes the descriptor over only when it succeeds, so after a failure it is closed
        // here.
        _close(fd);
    }
    return stream;
}

FileIdentity StreamIdentity(int stream) {
    FileIdentity id;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(stream));
    BY_HANDLE_FILE_INFORMATION info{};
    // A console or the null device has no file information.
    if (handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info) != 0) {
        id.exists = true;
        id.volume = info.dwVolumeSerialNumber;
        // Joins two 32-bit halves into one index: high 1 and low 5 give 0x100000005.
        id.index = (std::uint64_t{info.nFileIndexHigh} << 32U) | info.nFileIndexLow;
    }
    return id;
}

}  // namespace tavlo::platform
