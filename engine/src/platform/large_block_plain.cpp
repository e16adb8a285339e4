// Big blocks through the system allocator, where no mapping call grows them
// in place: Windows and the POSIX systems other than Linux.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/large_memory.h"

namespace tavlo {

// The system's own allocator, which leaves the block uninitialised too.
void* AllocateLarge(std::size_t bytes) { return ::operator new(std::max<std::size_t>(bytes, 1)); }

void FreeLarge(void* block, std::size_t /*bytes*/) { ::operator delete(block); }

// A new block, the kept bytes copied over: the old one is held meanwhile.
void* GrowLarge(void* block, std::size_t bytes, std::size_t grown) {
    void* moved = AllocateLarge(grown);
    if (block != nullptr) {
        std::memcpy(moved, block, std::min(bytes, grown));
    }
    FreeLarge(block, bytes);
    return moved;
}

bool GrowsWithoutCopy(std::size_t /*bytes*/) { return false; }

// The block fills as it is written; there is nothing to ask for ahead.
void PrefaultLarge(void* /*block*/, std::size_t /*bytes*/) {}

}  // namespace tavlo
