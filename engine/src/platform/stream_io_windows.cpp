#include <io.h>

#include <algorithm>

#include "platform/stream_io.h"
#include "platform/windows_text.h"

namespace tavlo::platform {

namespace {

// The C library gives some system errors no number of their own (a file
// that outgrows its file system's limit reads "Invalid argument"), so the
// streams, which are unbuffered, are read and written through their handles.
HANDLE HandleOf(std::FILE* file) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))); }

constexpr std::size_t kLargestCall = std::size_t{1} << 30;

}  // namespace

std::size_t ReadSome(std::FILE* file, char* data, std::size_t size, std::string& error) {
    DWORD got = 0;
    if (ReadFile(HandleOf(file), data, static_cast<DWORD>(std::min(size, kLargestCall)), &got,
                 nullptr) == 0) {
        const DWORD code = GetLastError();
        // A pipe whose writer has finished.
        if (code != ERROR_BROKEN_PIPE && code != ERROR_HANDLE_EOF) {
            error = ReasonFor(code);
        }
        return 0;
    }
    return got;
}

bool WriteAll(std::FILE* file, const char* data, std::size_t size, std::string& error) {
    const HANDLE handle = HandleOf(file);
    while (size > 0) {
        DWORD written = 0;
        if (WriteFile(handle, data, static_cast<DWORD>(std::min(size, kLargestCall)), &written,
                      nullptr) == 0) {
            error = ReasonFor(GetLastError());
            return false;
        }
        if (written == 0) {
            error = ReasonFor(ERROR_WRITE_FAULT);
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Windows writes a file's cached pages out in the background of its own.
void StartWriteBack(std::FILE* /*file*/, std::uint64_t /*offset*/, std::size_t /*size*/) {}

}  // namespace tavlo::platform
