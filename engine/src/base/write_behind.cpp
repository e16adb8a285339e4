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
        changed_.wait(lock, [this] { return !job_; });
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void WriteBehind::post(std::function<void()> job) {
    if (!thread_.joinable()) {
        job();
        return;
    }
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !job_; });
        job_ = std::move(job);
    }
    changed_.notify_all();
}

void WriteBehind::wait() {
    if (!thread_.joinable()) {
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !job_; });
}

void WriteBehind::serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return job_ || stop_; });
        if (!job_) {
            return;
        }
        // The job stays set while it runs, so that post() and wait() wait
        // for its end.
        lock.unlock();
        job_();
        lock.lock();
        job_ = nullptr;
        changed_.notify_all();
    }
}

}  // namespace tavlo
