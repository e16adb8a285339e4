#include "platform/memory_limit.h"

namespace tavlo {

std::optional<std::uint64_t> MemoryRoom() {
#ifdef __linux__
    return LinuxMemoryRoom("");
#else
    // Other systems keep their accounts elsewhere: no limit is told.
    return std::nullopt;
#endif
}

}  // namespace tavlo
