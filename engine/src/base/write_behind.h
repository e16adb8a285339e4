// A thread of one writer's own for its slow calls: the writes of full
// buffers, and the close and flush to the disk at the end, while the run
// goes on filling the next buffer or counting. Jobs run one at a time in the
// order given. Where the system starts no thread, each job runs at once on
// the caller's thread, and the run is only slower.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tavlo {

class WriteBehind {
public:
    WriteBehind();
    // Waits for the job given last, then ends the thread.
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // Waits until the job before has ended, then hands `job` to the thread.
    void post(std::function<void()> job);
    // Waits until every job given has ended; what they wrote may then be read.
    void wait();

private:
    void serve();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> job_;  // the job given and not yet ended, or none
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace tavlo
