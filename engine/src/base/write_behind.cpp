/*
 * Runs posted jobs in order on one thread of its own. post() appends to the queue under the mutex
 * and hands back the job's number; serve() runs the front job, then pops it, counts it as ended
 * and wakes the waiters. Because jobs end in the order given, the single counter `ended_` tells
 * waitFor() that a job and its predecessors are done.
 */
#include "base/write_behind.h"

#include <system_error>
#include <utility>

namespace tavlo {

WriteBehind::WriteBehind() {
    try {
        thread_ = std::thread([this] { serve(); });
    } catch (const std::system_error&) {
        // No thread: post() runs each job itself.
    }
}

WriteBehind::~WriteBehind() {
    if (!thread_.joinable()) {
        return;
    }
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return jobs_.empty(); });
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

std::uint64_t WriteBehind::post(std::function<void()> job) {
    if (!thread_.joinable()) {
        job();
        ended_ = ++given_;
        return given_;
    }
    std::uint64_t number = 0;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
        number = ++given_;
    }
    changed_.notify_all();
    return number;
}

void WriteBehind::waitFor(std::uint64_t number) {
    if (!thread_.joinable()) {
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return ended_ >= number; });
}

void WriteBehind::wait() {
    if (!thread_.joinable()) {
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return jobs_.empty(); });
}

void WriteBehind::serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !jobs_.empty() || stop_; });
        if (jobs_.empty()) {
            return;
        }
        // The job stays in the queue while it runs, so that wait() waits
        // for its end.
        std::function<void()>& job = jobs_.front();
        // Unlocked while the job runs, so that post() can add more meanwhile. push_back() on a
        // deque leaves references to its elements valid, so `job` stays good.
        lock.unlock();
        job();
        lock.lock();
        jobs_.pop_front();
        ++ended_;
        changed_.notify_all();
    }
}

}  // namespace tavlo
