#include <algorithm>
#include <new>

#include "platform/large_memory.h"

namespace tavlo {

// The system's own allocator, which leaves the block uninitialised too.
void* AllocateLarge(std::size_t bytes) { return ::operator new(std::max<std::size_t>(bytes, 1)); }

void FreeLarge(void* block, std::size_t /*bytes*/) { ::operator delete(block); }

// The block fills as it is written; there is nothing to ask for ahead.
void PrefaultLarge(void* /*block*/, std::size_t /*bytes*/) {}

}  // namespace tavlo
