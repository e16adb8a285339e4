// A thread of one writer's own for its slow calls: the writes of full
// buffers, and the close and flush to the disk at the end, while the run
// goes on filling the next buffer or counting. Jobs run one at a time in the
// order given. Where the system starts no thread, each job runs at once on
// the caller's thread, and the run is only slower.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tavlo {

class WriteBehind {
public:
    WriteBehind();
    // Waits for every job given, then ends the thread.
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // Hands `job` to the thread, after the jobs given before, and returns at
    // once with the job's number (from 1), for waitFor().
    std::uint64_t post(std::function<void()> job);
    // Waits until job `number` and every job before it have ended.
    void waitFor(std::uint64_t number);
    // Waits until every job given has ended; what they wrote may then be read.
    void wait();

private:
    void serve();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;  // given and not yet ended, the running one first
    std::uint64_t given_ = 0;
    std::uint64_t ended_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace tavlo
