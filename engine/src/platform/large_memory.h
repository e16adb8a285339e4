// Memory straight from the system, in huge pages where it has them, and left
// uninitialised: the calls behind base/large_block.h.
#pragma once

#include <cstddef>

namespace tavlo {

// Returns a block of at least `bytes` bytes (also for 0); throws
// std::bad_alloc when the system refuses.
void* AllocateLarge(std::size_t bytes);
// Returns a block from AllocateLarge of the same size.
void FreeLarge(void* block, std::size_t bytes);
// Grows a block from AllocateLarge of `bytes` bytes to `grown` bytes, which
// then are to be freed as a block of that size; its first `bytes` bytes are
// kept, the rest left uninitialised. Where the system can move pages (Linux)
// the block grows in place or moves without a copy, so that growing never
// holds the old block beside the new one; elsewhere it is copied. Throws
// std::bad_alloc, the block left as it was, when the system refuses.
void* GrowLarge(void* block, std::size_t bytes, std::size_t grown);
// True where GrowLarge grows a block of `bytes` bytes without holding a copy.
bool GrowsWithoutCopy(std::size_t bytes);
// Backs [block, block + bytes) of a block from AllocateLarge with memory now,
// without writing to it, so that filling it later takes no page faults;
// several threads may do so for parts of one block at once. Does nothing
// where the system has no such call.
void PrefaultLarge(void* block, std::size_t bytes);

}  // namespace tavlo
