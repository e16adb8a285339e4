/*
 * Weighs a wanted block against the figure from MemoryRoom(), and either cuts a guessed size down
 * to it or throws NotEnoughMemory. Where there is no figure, the request passes.
 */
#include "base/memory_room.h"

#include <algorithm>

#include "platform/large_memory.h"

namespace tavlo {

namespace {

// Below this a block is never refused: reading the accounts would cost more
// than the block could harm.
constexpr std::size_t kCheckedFrom = std::size_t{64} << 20;

}  // namespace

std::size_t AffordableBytes(std::size_t bytes) {
    if (bytes < kCheckedFrom) {
        return bytes;
    }
    const std::optional<std::uint64_t> room = MemoryRoom();
    return room && *room < bytes ? static_cast<std::size_t>(*room) : bytes;
}

void CheckMemoryRoom(std::size_t bytes, std::size_t needed, std::size_t held) {
    if (bytes < kCheckedFrom) {
        return;
    }
    const std::optional<std::uint64_t> room = MemoryRoom();
    if (room && bytes > *room) {
        throw NotEnoughMemory(std::max(bytes, needed), *room + held);
    }
}

void CheckMemoryGrowth(std::size_t bytes, std::size_t needed, std::size_t held) {
    if (!GrowsWithoutCopy(held)) {
        CheckMemoryRoom(bytes, needed, held);
        return;
    }
    // The second test also keeps the unsigned `bytes - held` below from wrapping.
    if (bytes < kCheckedFrom || bytes <= held) {
        return;
    }
    const std::optional<std::uint64_t> room = MemoryRoom();
    // Growing from 300 to 400 MiB with 80 MiB of room throws, as 100 are gained, and reports 380
    // MiB as available.
    if (room && bytes - held > *room) {
        throw NotEnoughMemory(std::max(bytes, needed), *room + held);
    }
}

}  // namespace tavlo
