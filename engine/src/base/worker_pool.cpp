#include "base/worker_pool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace tavlo {

struct SharedWork::Offer {
    Offer(void (*w)(void*), void* c, std::size_t helpers) : work(w), context(c), wanted(helpers) {}
    void (*work)(void*);
    void* context;
    std::size_t wanted;  // threads the offer still takes
    std::size_t active = 0;
    bool ended = false;
    std::condition_variable done;
};

namespace {

// The most threads the pool keeps, whatever the requests: far more than
// any machine's cores only costs memory.
constexpr std::size_t kMostThreads = 1024;

class Pool {
public:
    void offer(SharedWork::Offer& o) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            grow(o.wanted);
            offers_.push_back(&o);
            if (helping_ > 0) {
                helped_.notify_all();
            }
        }
        ready_.notify_all();
    }

    void end(SharedWork::Offer& o, bool help) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (o.ended) {
            return;
        }
        o.ended = true;
        offers_.erase(std::remove(offers_.begin(), offers_.end(), &o), offers_.end());
        if (!help) {
            o.done.wait(lock, [&] { return o.active == 0; });
            return;
        }
        ++helping_;
        while (o.active != 0) {
            if (offers_.empty()) {
                helped_.wait(lock);
            } else {
                runFront(lock);
            }
        }
        --helping_;
    }

private:
    // The caller holds the lock. Threads that cannot be started only make
    // the work slower: the caller of an offer does all of it when need be.
    void grow(std::size_t wanted) {
        const std::size_t target = std::min(kMostThreads, wanted);
        while (threads_ < target) {
            try {
                std::thread(&Pool::serve, this).detach();
            } catch (const std::system_error&) {
                return;
            }
            ++threads_;
        }
    }

    void serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            ready_.wait(lock, [&] { return !offers_.empty(); });
            runFront(lock);
        }
    }

    // Runs the first offer on this thread; the caller holds the lock, which
    // is let go while the work runs.
    void runFront(std::unique_lock<std::mutex>& lock) {
        SharedWork::Offer& o = *offers_.front();
        if (--o.wanted == 0) {
            offers_.pop_front();
        }
        ++o.active;
        lock.unlock();
        o.work(o.context);
        lock.lock();
        if (--o.active == 0) {
            o.done.notify_all();
            // A helping caller may wait for this very offer.
            if (helping_ > 0) {
                helped_.notify_all();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<SharedWork::Offer*> offers_;
    std::size_t threads_ = 0;
    // Callers that run offers while they wait for their own to end: woken
    // by new offers and by ended work, apart from the pool's threads.
    std::condition_variable helped_;
    std::size_t helping_ = 0;
};

// Never destroyed: its threads wait for work until the process ends, and a
// destructor would have to stop them while other static objects go away.
Pool& ThePool() {
    static Pool* const pool = new Pool;
    return *pool;
}

}  // namespace

SharedWork::SharedWork(std::size_t helpers, void (*work)(void*), void* context)
    : offer_(std::make_unique<Offer>(work, context, helpers)) {
    if (helpers > 0) {
        ThePool().offer(*offer_);
    } else {
        offer_->ended = true;
    }
}

SharedWork::~SharedWork() { finish(); }

void SharedWork::finish() { ThePool().end(*offer_, false); }

void SharedWork::finishHelping() { ThePool().end(*offer_, true); }

}  // namespace tavlo
