#include "parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <new>
#include <vector>

namespace tavlo {
namespace {

TEST(ParallelForTest, CallsEveryItemOnceOnAnyThreadCount) {
    for (const unsigned threads : {1U, 2U, 7U, 64U}) {
        std::vector<std::atomic<int>> calls(1000);
        ParallelFor(threads, calls.size(), [&](std::size_t i) { ++calls[i]; });
        for (std::size_t i = 0; i < calls.size(); ++i) {
            ASSERT_EQ(calls[i].load(), 1) << "item " << i << ", " << threads << " threads";
        }
    }
}

// A worker that runs out of memory must not end the program: the caller
// gets the exception, as the run's refusal text depends on it.
TEST(ParallelForTest, ThrowsTheFailureOfAnyThreadInTheCaller) {
    for (const unsigned threads : {1U, 2U, 7U}) {
        std::atomic<std::size_t> started{0};
        EXPECT_THROW(ParallelFor(threads, 10000,
                                 [&](std::size_t i) {
                                     ++started;
                                     if (i == 37) {
                                         throw std::bad_alloc();
                                     }
                                 }),
                     std::bad_alloc)
            << threads << " threads";
        // No item starts once one has failed, apart from those already taken.
        EXPECT_LT(started.load(), 10000U) << threads << " threads";
    }
}

}  // namespace
}  // namespace tavlo
