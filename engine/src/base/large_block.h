// Memory for the large working blocks of a run (site cells, bit planes,
// counts): straight from the system, in huge pages where it has them, and
// left uninitialised. The system calls behind it are in
// platform/large_block_*.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "platform/large_memory.h"

namespace tavlo {

template <class T>
struct LargeBlockDeleter {
    std::size_t bytes = 0;
    void operator()(T* block) const { FreeLarge(block, bytes); }
};

// `count` uninitialised elements of a trivial type.
template <class T>
std::unique_ptr<T[], LargeBlockDeleter<T>> MakeLargeArray(std::size_t count) {
    if (count > SIZE_MAX / sizeof(T)) {
        throw std::bad_alloc();
    }
    const std::size_t bytes = count * sizeof(T);
    return {static_cast<T*>(AllocateLarge(bytes)), LargeBlockDeleter<T>{bytes}};
}

}  // namespace tavlo
