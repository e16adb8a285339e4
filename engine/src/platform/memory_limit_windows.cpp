/*
 * Asks Windows for the physical memory now available; the call requires dwLength to be set
 * beforehand.
 */
#include <windows.h>

#include "platform/memory_limit.h"

namespace tavlo {

std::optional<std::uint64_t> MemoryRoom() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status) == 0) {
        return std::nullopt;
    }
    return status.ullAvailPhys;
}

}  // namespace tavlo
