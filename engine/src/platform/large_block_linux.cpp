#include "platform/large_memory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include <sys/mman.h>

namespace tavlo {

namespace {

// From two megabytes on, a block is worth a mapping of its own: filling it
// then takes one page fault per huge page instead of one per 4 KiB, which
// in a virtual machine is much of the cost of a fresh block.
constexpr std::size_t kMappedFrom = std::size_t{1} << 21;

std::size_t MappedSize(std::size_t bytes) { return (bytes + kMappedFrom - 1) & ~(kMappedFrom - 1); }

}  // namespace

void* AllocateLarge(std::size_t bytes) {
    if (bytes >= kMappedFrom) {
        // Huge pages need a block that starts and ends on their boundaries:
        // map one more and trim both ends.
        const std::size_t size = MappedSize(bytes);
        if (size < bytes || size + kMappedFrom < size) {
            throw std::bad_alloc();
        }
        void* p = ::mmap(nullptr, size + kMappedFrom, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            throw std::bad_alloc();
        }
        const auto start = reinterpret_cast<std::uintptr_t>(p);
        const std::uintptr_t aligned = (start + kMappedFrom - 1) & ~std::uintptr_t{kMappedFrom - 1};
        if (aligned > start) {
            ::munmap(p, aligned - start);
        }
        const std::size_t tail = kMappedFrom - (aligned - start);
        if (tail > 0) {
            ::munmap(reinterpret_cast<void*>(aligned + size), tail);
        }
        ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
        return reinterpret_cast<void*>(aligned);
    }
    return ::operator new(std::max<std::size_t>(bytes, 1));
}

void FreeLarge(void* block, std::size_t bytes) {
    if (block == nullptr) {
        return;
    }
    if (bytes >= kMappedFrom) {
        ::munmap(block, MappedSize(bytes));
        return;
    }
    ::operator delete(block);
}

void* GrowLarge(void* block, std::size_t bytes, std::size_t grown) {
    if (block == nullptr) {
        return AllocateLarge(grown);
    }
    if (bytes < kMappedFrom || grown < kMappedFrom) {
        // A small block: copying it costs little.
        void* moved = AllocateLarge(grown);
        std::memcpy(moved, block, std::min(bytes, grown));
        FreeLarge(block, bytes);
        return moved;
    }
    const std::size_t size = MappedSize(grown);
    if (size < grown) {
        throw std::bad_alloc();
    }
    // The kernel moves the pages themselves where the mapping cannot grow in
    // place; a moved block may lose its huge-page alignment, which costs
    // page faults, not correctness.
    void* moved = ::mremap(block, MappedSize(bytes), size, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) {
        throw std::bad_alloc();
    }
    ::madvise(moved, size, MADV_HUGEPAGE);
    return moved;
}

bool GrowsWithoutCopy(std::size_t bytes) { return bytes >= kMappedFrom; }

void PrefaultLarge(void* block, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    // The call wants a start on a page boundary.
    constexpr std::uintptr_t kPage = 4096;
    const auto start = reinterpret_cast<std::uintptr_t>(block) & ~(kPage - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(block) + bytes;
    if (end > start) {
        // A kernel without the call says EINVAL; the faults then come later.
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
    }
#else
    (void)block;
    (void)bytes;
#endif
}

}  // namespace tavlo
