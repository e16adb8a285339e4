/*
 * Counts the hardware threads, or 1 where the library reports 0 for unknown.
 */
#include <algorithm>
#include <thread>

#include "platform/usable_cores.h"

namespace tavlo::platform {

unsigned UsableCores() { return std::max(1U, std::thread::hardware_concurrency()); }

}  // namespace tavlo::platform
