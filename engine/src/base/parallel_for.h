// Spreading independent pieces of work over a few threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/usable_cores.h"

namespace tavlo {

// The thread count for a request: 0 means one per usable core. Far more
// threads than cores only add start-up costs, so requests are capped.
inline unsigned ResolveThreads(unsigned requested) {
    const unsigned cores = platform::UsableCores();
    return requested == 0 ? cores : std::min(requested, std::max(256U, 4 * cores));
}

// Calls body(i) once for every i in [0, items), on up to `threads` threads
// including the caller. Items are handed out one at a time, so items of
// uneven cost still keep every thread busy. Returns when all are done; when
// a call throws (running out of memory, say), no further items are started
// and the first exception is thrown again in the caller once every thread
// has stopped.
template <class Body>
void ParallelFor(unsigned threads, std::size_t items, const Body& body) {
    const std::size_t helpers =
        std::min<std::size_t>(std::max(threads, 1U), items) - (items > 0 ? 1 : 0);
    std::atomic<std::size_t> next{0};
    std::mutex failure;
    std::exception_ptr first;
    const auto work = [&] {
        try {
            for (std::size_t i = next.fetch_add(1, std::memory_order_relaxed); i < items;
                 i = next.fetch_add(1, std::memory_order_relaxed)) {
                body(i);
            }
        } catch (...) {
            next.store(items, std::memory_order_relaxed);
            const std::lock_guard<std::mutex> lock(failure);
            if (!first) {
                first = std::current_exception();
            }
        }
    };
    std::vector<std::jthread> pool;
    pool.reserve(helpers);
    for (std::size_t t = 0; t < helpers; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            // Fewer threads than asked for only make the run slower.
            break;
        }
    }
    work();
    pool.clear();
    if (first) {
        std::rethrow_exception(first);
    }
}

}  // namespace tavlo
