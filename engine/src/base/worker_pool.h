// Threads that stay for the whole process: a run shares out many short
// stretches of work (recoding, blocks of counts, formatting), and starting
// and ending threads for each one cost more than some of the stretches.
#pragma once

#include <cstddef>
#include <memory>

namespace tavlo {

// An offer of `work(context)` to up to `helpers` threads of the pool that are
// free; work the pool cannot start at once waits until a thread is free or
// the offer ends. The work must be safe to run on several threads at once,
// and must return soon once there is nothing left for it to do.
class SharedWork {
public:
    SharedWork(std::size_t helpers, void (*work)(void*), void* context);
    // Ends the offer and waits for the threads that took it to return.
    ~SharedWork();
    SharedWork(const SharedWork&) = delete;
    SharedWork& operator=(const SharedWork&) = delete;

    // As the destructor, earlier.
    void finish();
    // As finish(), but while the threads that took the offer still run it,
    // the caller runs other work offered to the pool instead of sleeping.
    // Only for a caller on whom no offered work waits.
    void finishHelping();

    struct Offer;

private:
    std::unique_ptr<Offer> offer_;
};

}  // namespace tavlo
