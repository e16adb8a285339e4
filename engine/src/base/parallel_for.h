// Spreading independent pieces of work over a few threads of the pool.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <utility>

#include "base/worker_pool.h"
#include "platform/usable_cores.h"

namespace tavlo {

// The thread count for a request: 0 means one per usable core. Far more
// threads than cores only add costs, so requests are capped.
inline unsigned ResolveThreads(unsigned requested) {
    const unsigned cores = platform::UsableCores();
    return requested == 0 ? cores : std::min(requested, std::max(256U, 4 * cores));
}

// Calls body(i) once for every i in [0, items), on up to `threads` threads
// including the caller. Items are handed out one at a time, so items of
// uneven cost still keep every thread busy. Returns when all are done; when
// a call throws (running out of memory, say), no further items are started
// and the first exception is thrown again in the caller once every thread
// has stopped. A body may itself call ParallelFor.
template <class Body>
void ParallelFor(unsigned threads, std::size_t items, const Body& body) {
    const std::size_t helpers =
        std::min<std::size_t>(std::max(threads, 1U), items) - (items > 0 ? 1 : 0);
    std::atomic<std::size_t> next{0};
    std::mutex failure;
    std::exception_ptr first;
    auto work = [&] {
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
    {
        const SharedWork shared(
            helpers, [](void* w) { (*static_cast<decltype(work)*>(w))(); }, &work);
        work();
    }
    if (first) {
        std::rethrow_exception(first);
    }
}

// Work begun beside the caller: a free thread of the pool starts it at once,
// or else the caller does it in wait(); with `threads` below 2, always the
// caller. Its exception, if any, is thrown again by wait().
class Aside {
public:
    explicit Aside(std::function<void()> body, unsigned threads = 2)
        : body_(std::move(body)), shared_(threads > 1 ? 1 : 0, &Aside::Run, this) {}
    // Waits as wait() does, but drops the exception: the caller is already
    // leaving by another way.
    ~Aside() {
        Run(this);
        shared_.finish();
    }
    Aside(const Aside&) = delete;
    Aside& operator=(const Aside&) = delete;

    void wait() {
        Run(this);
        shared_.finish();
        if (failure_) {
            std::rethrow_exception(std::exchange(failure_, nullptr));
        }
    }
    // As wait(), but while a thread of the pool still runs the work, the
    // caller runs other work offered to the pool (the pieces of a
    // ParallelFor in the work, say) instead of sleeping. Only for a caller
    // on whom no offered work waits.
    void waitHelping() {
        Run(this);
        shared_.finishHelping();
        if (failure_) {
            std::rethrow_exception(std::exchange(failure_, nullptr));
        }
    }

private:
    static void Run(void* self) {
        auto& aside = *static_cast<Aside*>(self);
        if (aside.started_.exchange(true)) {
            return;
        }
        try {
            aside.body_();
        } catch (...) {
            aside.failure_ = std::current_exception();
        }
    }

    std::function<void()> body_;
    std::atomic<bool> started_{false};
    std::exception_ptr failure_;
    SharedWork shared_;
};

}  // namespace tavlo
