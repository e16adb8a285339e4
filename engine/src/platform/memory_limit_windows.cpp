#include <windows.h>

#include "base/memory_room.h"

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
