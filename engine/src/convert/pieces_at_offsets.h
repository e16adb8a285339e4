// Reading an input in pieces at offsets on several threads, for the
// conversion passes that split a long file: rooms that each thread uses
// again, exact reads, and the input from an offset on for the one thread
// that goes on where the pieces could not.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "input/input_source.h"

namespace tavlo {

// An input that can be read at any offset from its start.
class RandomAccessInput {
public:
    RandomAccessInput() = default;
    virtual ~RandomAccessInput() = default;
    RandomAccessInput(const RandomAccessInput&) = delete;
    RandomAccessInput& operator=(const RandomAccessInput&) = delete;

    // The bytes it held when opened.
    [[nodiscard]] virtual std::size_t size() const = 0;
    // Reads up to `n` bytes at `offset` into `to`, fewer only at the end;
    // sets `error` to the system's reason when it refused.
    virtual std::size_t readAt(std::size_t offset, char* to, std::size_t n,
                               std::string& error) const = 0;
};

struct Room {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
};

// Rooms to read into, each used again by one piece after another, so that
// a run touches little fresh memory however long its input is.
class Rooms {
public:
    Room take() {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (free_.empty()) {
            return {};
        }
        Room r = std::move(free_.back());
        free_.pop_back();
        return r;
    }
    void give(Room r) {
        const std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(std::move(r));
    }

private:
    std::mutex mutex_;
    std::vector<Room> free_;
};

// A room taken for one piece and given back when it is done.
class Lease {
public:
    explicit Lease(Rooms& rooms) : rooms_(rooms), room_(rooms.take()) {}
    ~Lease() { rooms_.give(std::move(room_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    // Room for `n` bytes; a room that grows takes a quarter more than asked,
    // so that pieces of about one size rarely make it grow again.
    char* bytes(std::size_t n) {
        if (room_.size < n) {
            room_.bytes.reset();
            room_.size = n + n / 4;
            room_.bytes.reset(new char[room_.size]);
        }
        return room_.bytes.get();
    }

private:
    Rooms& rooms_;
    Room room_;
};

// Reads exactly `n` bytes at `offset`; false when the input gave fewer (it
// was cut short since it was opened) or refused.
inline bool ReadExactly(const RandomAccessInput& whole, std::size_t offset, char* to,
                        std::size_t n) {
    std::string error;
    return whole.readAt(offset, to, n, error) == n && error.empty();
}

// The input from an offset on, read at offsets as the threads read it.
class ReadOn final : public InputSource {
public:
    ReadOn(const RandomAccessInput& whole, std::size_t offset) : whole_(whole), at_(offset) {}
    std::size_t read(char* to, std::size_t n) override {
        // The bytes before a failed read still count; the next read ends
        // the input with the reason.
        const std::size_t got = error_.empty() ? whole_.readAt(at_, to, n, error_) : 0;
        at_ += got;
        return got;
    }
    [[nodiscard]] const std::string& error() const override { return error_; }

private:
    const RandomAccessInput& whole_;
    std::size_t at_;
    std::string error_;
};

}  // namespace tavlo
