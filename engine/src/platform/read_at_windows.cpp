/*
 * Reads a range of an open file through its Windows handle, piece by piece, until the size is met
 * or the file ends. Bytes read before a failure are still returned.
 */
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "platform/read_at.h"
#include "platform/windows_text.h"

namespace tavlo::platform {

std::size_t ReadAt(std::FILE* file, std::size_t offset, char* data, std::size_t size,
                   std::string& error) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    std::size_t got = 0;
    if (handle == INVALID_HANDLE_VALUE) {
        error = ReasonFor(ERROR_INVALID_HANDLE);
        return 0;
    }
    while (got < size) {
        // An offset in OVERLAPPED reads at that place of a handle opened for
        // ordinary reads too.
        OVERLAPPED at{};
        const std::uint64_t place = offset + got;
        // Splits the 64-bit place into 32-bit halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
        at.Offset = static_cast<DWORD>(place & 0xFFFFFFFFU);
        at.OffsetHigh = static_cast<DWORD>(place >> 32U);
        // ReadFile takes a 32-bit count, so larger requests go in pieces of at most 1 GiB.
        const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size - got, 1U << 30U));
        DWORD part = 0;
        if (ReadFile(handle, data + got, ask, &part, &at) == 0) {
            const DWORD code = GetLastError();
            // A read placed at the end reports this code, which is no error here.
            if (code != ERROR_HANDLE_EOF) {
                error = ReasonFor(code);
            }
            break;
        }
        if (part == 0) {
            break;
        }
        got += part;
    }
    return got;
}

}  // namespace tavlo::platform
