/*
 * Opens the input by its wide name with the system's own call, takes size and snapshot from that
 * handle, then wraps the handle in a C descriptor and that in a stream. Each wrapping hands
 * ownership on, so a failure closes only the outermost layer reached. SnapshotOfHandle serves open
 * streams and names alike, which keeps their snapshots comparable.
 */
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/input_file.h"
#include "platform/windows_text.h"

namespace tavlo::platform {

namespace {

std::int64_t Ticks(const FILETIME& t) {
    // The high half is widened before the shift, which would otherwise exceed its 32 bits: high 1
    // and low 5 give 4294967301.
    return static_cast<std::int64_t>((std::uint64_t{t.dwHighDateTime} << 32U) | t.dwLowDateTime);
}

// The snapshot of the open file `handle`; none for anything but a file on
// a disk.
FileSnapshot SnapshotOfHandle(HANDLE handle) {
    FileSnapshot s;
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    // Both queries must succeed before a field is filled, so a snapshot is never half taken. The
    // second is needed because the first reports no change time. The folder test matters for
    // SnapshotAt, whose open accepts folders.
    if (GetFileType(handle) != FILE_TYPE_DISK || GetFileInformationByHandle(handle, &info) == 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) == 0) {
        return s;
    }
    s.taken = true;
    s.volume = info.dwVolumeSerialNumber;
    s.index = (std::uint64_t{info.nFileIndexHigh} << 32U) | info.nFileIndexLow;
    s.size = (std::uint64_t{info.nFileSizeHigh} << 32U) | info.nFileSizeLow;
    s.modified = Ticks(info.ftLastWriteTime);
    s.changed = static_cast<std::int64_t>(basic.ChangeTime.QuadPart);
    return s;
}

}  // namespace

std::FILE* OpenInput(const std::string& path, std::size_t& size, FileSnapshot& snapshot,
                     std::string& error) {
    size = 0;
    snapshot = {};
    const std::wstring name = Wide(path);
    // Without backup semantics a folder cannot be opened at all, and the
    // system says no more than "access denied".
    const DWORD attributes = GetFileAttributesW(name.c_str());
    // The invalid value has every bit set, the folder bit included, so it is ruled out first. A
    // missing name goes on to CreateFileW, which supplies the reason.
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
    if (GetFileType(handle) == FILE_TYPE_DISK && GetFileSizeEx(handle, &bytes) != 0) {
        size = static_cast<std::size_t>(bytes.QuadPart);
        snapshot = SnapshotOfHandle(handle);
    }
    // From success on, the descriptor owns the handle, and closing the descriptor closes both.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd == -1) {
        error = std::strerror(errno);
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "rb");
    if (file == nullptr) {
        // The reason is read before _close, which may set errno itself.
        error = std::strerror(errno);
        _close(fd);
    }
    return file;
}

std::FILE* StandardInput(std::size_t& size, FileSnapshot& snapshot) {
    size = 0;
    snapshot = {};
    const int fd = _fileno(stdin);
    // In text mode the runtime would turn CR LF into LF and take Ctrl-Z as the end of the input,
    // so the bytes read would not match the size.
    _setmode(fd, _O_BINARY);
    LARGE_INTEGER bytes{};
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK &&
        GetFileSizeEx(handle, &bytes) != 0) {
        size = static_cast<std::size_t>(bytes.QuadPart);
        snapshot = SnapshotOfHandle(handle);
    }
    return stdin;
}

FileSnapshot SnapshotOf(std::FILE* file) {
    // The handle still belongs to the stream, so it is not closed here, unlike the one SnapshotAt
    // opens for itself.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    return handle != INVALID_HANDLE_VALUE ? SnapshotOfHandle(handle) : FileSnapshot{};
}

FileSnapshot SnapshotAt(const std::string& path) {
    // No access right is needed to ask; a file opened for writing elsewhere
    // is looked at all the same.
    HANDLE handle =
        CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return {};
    }
    const FileSnapshot s = SnapshotOfHandle(handle);
    CloseHandle(handle);
    return s;
}

}  // namespace tavlo::platform
