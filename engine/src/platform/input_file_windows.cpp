/*
 * Opens the input by a Win32 handle, then wraps it in a C descriptor and that in a stream, so that
 * callers read through the C library alone.
 */
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>

#include "platform/input_file.h"
#include "platform/windows_text.h"

namespace tavlo::platform {

std::FILE* OpenInput(const std::string& path, std::size_t& size, std::string& error) {
    size = 0;
    const std::wstring name = Wide(path);
    // Without backup semantics a folder cannot be opened at all, and the
    // system says no more than "access denied".
    const DWORD attributes = GetFileAttributesW(name.c_str());
    // A failed query passes on to CreateFileW, whose error then gives the reason, such as a
    // missing file.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = std::strerror(EISDIR);
        return nullptr;
    }
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = ReasonFor(GetLastError());
        return nullptr;
    }
    LARGE_INTEGER bytes{};
    // A pipe or console is no disk file and keeps size 0, as does a failed size query; the open
    // still succeeds.
    if (GetFileType(handle) == FILE_TYPE_DISK && GetFileSizeEx(handle, &bytes) != 0) {
        size = static_cast<std::size_t>(bytes.QuadPart);
    }
    // On success the descriptor owns the handle: CloseHandle is right only in the failure branch
    // below, and later _close releases both.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd == -1) {
        error = std::strerror(errno);
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "rb");
    if (file == nullptr) {
        error = std::strerror(errno);
        _close(fd);
    }
    return file;
}

std::FILE* StandardInput(std::size_t& size) {
    size = 0;
    const int fd = _fileno(stdin);
    // Must come before the first read: text mode would turn CR LF into LF and take Ctrl+Z for the
    // end.
    _setmode(fd, _O_BINARY);
    LARGE_INTEGER bytes{};
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK &&
        GetFileSizeEx(handle, &bytes) != 0) {
        size = static_cast<std::size_t>(bytes.QuadPart);
    }
    return stdin;
}

}  // namespace tavlo::platform
