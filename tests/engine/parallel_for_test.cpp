#include "base/parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#ifdef __linux__
#include <filesystem>
#endif
#include <new>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

namespace tavlo {
namespace {

// A process limited to one processor (taskset, a CPU set, an affinity mask)
// counts one usable core, and a thread count of 0 means one thread.
TEST(ParallelForTest, UsableCoresFollowTheAffinityMask) {
#ifdef _WIN32
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    ASSERT_NE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system), 0);
    if (SetProcessAffinityMask(GetCurrentProcess(), process & (~process + 1)) == 0) {
        GTEST_SKIP() << "the affinity mask cannot be set here";
    }
    const unsigned one = platform::UsableCores();
    const unsigned threads = ResolveThreads(0);
    SetProcessAffinityMask(GetCurrentProcess(), process);
#else
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    int first = 0;
    while (!CPU_ISSET(first, &before)) {
        ++first;
    }
    cpu_set_t single;
    CPU_ZERO(&single);
    CPU_SET(first, &single);
    ASSERT_EQ(sched_setaffinity(0, sizeof single, &single), 0);
    const unsigned one = platform::UsableCores();
    const unsigned threads = ResolveThreads(0);
    sched_setaffinity(0, sizeof before, &before);
#endif
    EXPECT_EQ(one, 1U);
    EXPECT_EQ(threads, 1U);
}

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

// Counting a block of pairs inside a share of another stage's work: the
// inner calls must finish although the outer ones hold pool threads.
TEST(ParallelForTest, NestedCallsFinishAndCallEveryItemOnce) {
    for (const unsigned threads : {2U, 7U, 32U}) {
        std::vector<std::atomic<int>> calls(64 * 50);
        ParallelFor(threads, 64, [&](std::size_t i) {
            ParallelFor(threads, 50, [&](std::size_t k) { ++calls[i * 50 + k]; });
        });
        for (std::size_t i = 0; i < calls.size(); ++i) {
            ASSERT_EQ(calls[i].load(), 1) << "item " << i << ", " << threads << " threads";
        }
    }
}

TEST(AsideTest, RunsOnceAndHandsItsFailureToWait) {
    std::atomic<int> calls{0};
    Aside counted([&] { ParallelFor(4, 100, [&](std::size_t /*unused*/) { ++calls; }); });
    counted.wait();
    EXPECT_EQ(calls.load(), 100);

    Aside failing([] { throw std::bad_alloc(); });
    EXPECT_THROW(failing.wait(), std::bad_alloc);

    // On one thread, the caller does the work when it waits.
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id ranOn;
    Aside onCaller([&] { ranOn = std::this_thread::get_id(); }, 1);
    onCaller.wait();
    EXPECT_EQ(ranOn, caller);

    // Left without wait(), as on a failed write: the destructor still waits.
    std::atomic<int> left{0};
    {
        const Aside unwaited([&] { ++left; });
    }
    EXPECT_EQ(left.load(), 1);
}

// A caller that helps while it waits runs pieces of whatever the pool was
// offered, the work's own ParallelFor among them: every piece still runs
// once, and the work's failure still reaches the caller.
TEST(AsideTest, WaitHelpingFinishesTheWorkAndHandsItsFailure) {
    for (const unsigned threads : {2U, 4U, 15U}) {
        for (int round = 0; round < 50; ++round) {
            std::vector<std::atomic<int>> calls(300);
            Aside counted(
                [&] { ParallelFor(threads, calls.size(), [&](std::size_t i) { ++calls[i]; }); },
                threads);
            // Work offered meanwhile by the caller's own side, as the writers'
            // hand-over is in a run.
            std::atomic<int> beside{0};
            Aside other(
                [&] { ParallelFor(threads, 20, [&](std::size_t /*unused*/) { ++beside; }); },
                threads);
            counted.waitHelping();
            for (std::size_t i = 0; i < calls.size(); ++i) {
                ASSERT_EQ(calls[i].load(), 1) << "item " << i << ", " << threads << " threads";
            }
            other.wait();
            EXPECT_EQ(beside.load(), 20);
        }
        Aside failing([] { throw std::bad_alloc(); }, threads);
        EXPECT_THROW(failing.waitHelping(), std::bad_alloc);
    }
}

#ifdef __linux__
// The threads stay between calls: a run shares work out thousands of times.
TEST(ParallelForTest, KeepsItsThreadsBetweenCalls) {
    const auto threadsNow = [] {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& task :
             std::filesystem::directory_iterator("/proc/self/task")) {
            ++n;
        }
        return n;
    };
    std::atomic<int> calls{0};
    ParallelFor(8, 8, [&](std::size_t /*unused*/) { ++calls; });
    const std::size_t before = threadsNow();
    for (int round = 0; round < 200; ++round) {
        ParallelFor(8, 8, [&](std::size_t /*unused*/) { ++calls; });
        Aside aside([&] { ++calls; });
        aside.wait();
    }
    EXPECT_EQ(calls.load(), 8 + 200 * 9);
    EXPECT_EQ(threadsNow(), before);
}

// "All cores" means the cores the process may use, as taskset or a
// container's CPU set narrow them.
TEST(ParallelForTest, DefaultThreadsFollowTheAllowedCores) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &before)) {
            allowed.push_back(cpu);
        }
    }
    EXPECT_EQ(ResolveThreads(0), allowed.size());
    for (const std::size_t count : {std::size_t{1}, std::size_t{2}}) {
        if (count > allowed.size()) {
            continue;
        }
        cpu_set_t narrowed;
        CPU_ZERO(&narrowed);
        for (std::size_t i = 0; i < count; ++i) {
            CPU_SET(allowed[i], &narrowed);
        }
        ASSERT_EQ(sched_setaffinity(0, sizeof narrowed, &narrowed), 0);
        EXPECT_EQ(ResolveThreads(0), count);
        EXPECT_EQ(ResolveThreads(3), 3U) << "an explicit count stays as asked";
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
}
#endif

}  // namespace
}  // namespace tavlo
