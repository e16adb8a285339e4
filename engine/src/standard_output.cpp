/*
 * Gives a writer its own stream on a duplicate of standard output, and tells which file a standard
 * stream leads to. The duplicate is what lets the writer close its stream without closing the
 * process's own.
 */
#include "standard_output.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tavlo {

bool AttachStandardOutput(TextWriter& writer, std::string& error) {
    // Text already buffered in stdout must go out first, or it could land after the writer's
    // output.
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
        // No stream took over the descriptor, so it has to be closed here.
        _close(fd);
#else
        ::close(fd);
#endif
        return false;
    }
    writer.attach(stream);
    return true;
}

platform::FileIdentity StandardStreamIdentity(int stream) {
    platform::FileIdentity id;
#ifdef _WIN32
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(stream));
    BY_HANDLE_FILE_INFORMATION info{};
    // A console or the null device has no file information.
    if (handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info) != 0) {
        id.exists = true;
        id.volume = info.dwVolumeSerialNumber;
        id.index = (std::uint64_t{info.nFileIndexHigh} << 32U) | info.nFileIndexLow;
    }
#else
    // Character devices such as a terminal or /dev/null keep `exists` as it was, like a stream
    // that cannot be examined.
    struct stat st {};
    if (::fstat(stream, &st) == 0 && !S_ISCHR(st.st_mode)) {
        id.exists = true;
        id.volume = st.st_dev;
        id.index = st.st_ino;
    }
#endif
    return id;
}

}  // namespace tavlo
