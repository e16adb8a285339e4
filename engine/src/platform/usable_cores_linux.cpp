/*
 * Counts the CPUs the calling thread may run on, and falls back to the hardware thread count.
 */
#include <sched.h>

#include <algorithm>
#include <thread>

#include "platform/usable_cores.h"

namespace tavlo::platform {

unsigned UsableCores() {
    cpu_set_t allowed;
    // Fails where the kernel's mask is larger than cpu_set_t.
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&allowed)));
    }
    return std::max(1U, std::thread::hardware_concurrency());
}

}  // namespace tavlo::platform
