#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include "base/ordered_pieces.h"
#include "base/parallel_for.h"

namespace tavlo {
namespace {

// Pieces made on several threads in any order are taken in order, and no
// maker starts a piece while its room still holds one not yet taken.
TEST(OrderedPiecesTest, TakesInOrderAndNeverRunsAheadOfTheRooms) {
    constexpr std::size_t kPieces = 200;
    constexpr std::size_t kRooms = 3;
    OrderedPieces pieces(kPieces, kRooms);
    std::vector<std::size_t> room(kRooms, SIZE_MAX);  // the piece each room holds
    std::atomic<std::size_t> taken{0};
    std::atomic<bool> overtook{false};
    std::jthread making([&] {
        ParallelFor(6, kPieces, [&](std::size_t k) {
            if (!pieces.waitForRoom(k)) {
                return;
            }
            if (k >= taken.load() + kRooms) {
                overtook = true;
            }
            room[k % kRooms] = k;
            pieces.set(k, 1);
        });
    });
    for (std::size_t k = 0; k < kPieces; ++k) {
        ASSERT_EQ(pieces.waitFor(k, 1), 1);
        EXPECT_EQ(room[k % kRooms], k);
        taken = k + 1;
        pieces.taken(k);
    }
    pieces.stop();
    making.join();
    EXPECT_FALSE(overtook.load());
}

// Stopping lets the makers that wait for a room return without making.
TEST(OrderedPiecesTest, StopReleasesMakersThatWait) {
    OrderedPieces pieces(10, 2);
    std::atomic<int> made{0};
    std::jthread making([&] {
        ParallelFor(4, 10, [&](std::size_t k) {
            if (pieces.waitForRoom(k)) {
                ++made;
                pieces.set(k, 1);
            }
        });
    });
    EXPECT_EQ(pieces.waitFor(0, 1), 1);
    EXPECT_EQ(pieces.waitFor(1, 1), 1);
    pieces.stop();
    making.join();
    EXPECT_EQ(made.load(), 2);
}

}  // namespace
}  // namespace tavlo
