// Pieces of work made on several threads and taken in order by one: piece k
// is made in room k % rooms(), and its maker waits until the piece before in
// that room has been taken. Each piece has a state, 0 until its maker sets
// one. A mutex and conditions, not atomic waits: the C++ library of the
// Windows build can miss an atomic's notification and hang. Each room has a
// condition of its own and only the taker waits on another, so that a piece
// taken wakes the one maker that may now start, not every thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace tavlo {

class OrderedPieces {
public:
    OrderedPieces(std::size_t pieces, std::size_t rooms)
        : states_(pieces, 0), rooms_(rooms), roomFree_(new std::condition_variable[rooms]) {}

    [[nodiscard]] std::size_t rooms() const { return rooms_; }

    // For a maker: waits until piece k's room is free. False once stopped.
    bool waitForRoom(std::size_t k) {
        std::unique_lock<std::mutex> lock(mutex_);
        roomFree_[k % rooms_].wait(lock, [&] { return k < taken_ + rooms_ || stopped_; });
        return !stopped_;
    }

    // For a maker: calls `change(states)` under the lock, for a state that
    // depends on the pieces beside, then wakes the taker if it waits for
    // piece k. Returns what `change` returns.
    template <class Change>
    auto update(std::size_t k, Change change) {
        std::unique_lock<std::mutex> lock(mutex_);
        auto result = change(states_);
        const bool wake = k == awaited_;
        lock.unlock();
        if (wake) {
            ready_.notify_one();
        }
        return result;
    }
    void set(std::size_t k, int state) {
        update(k, [&](std::vector<int>& states) { return states[k] = state; });
    }

    // For the taker: waits until piece k's state is at least `least`, and
    // returns it.
    int waitFor(std::size_t k, int least) {
        std::unique_lock<std::mutex> lock(mutex_);
        awaited_ = k;
        ready_.wait(lock, [&] { return states_[k] >= least; });
        return states_[k];
    }

    // For the taker: piece k is taken, so piece k + rooms() may start in its
    // room.
    void taken(std::size_t k) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            taken_ = k + 1;
        }
        roomFree_[k % rooms_].notify_all();
    }

    // Makers that wait for a room, or come to, return false.
    void stop() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        for (std::size_t r = 0; r < rooms_; ++r) {
            roomFree_[r].notify_all();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<int> states_;
    std::size_t rooms_;
    const std::unique_ptr<std::condition_variable[]> roomFree_;
    std::size_t taken_ = 0;
    std::size_t awaited_ = 0;
    bool stopped_ = false;
};

}  // namespace tavlo
