#include <windows.h>

#include <algorithm>
#include <bitset>
#include <thread>

#include "platform/usable_cores.h"

namespace tavlo::platform {

unsigned UsableCores() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    // The mask covers the processor group the process runs in; a process
    // that the system spread over several groups counts the whole machine.
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 && process != 0 &&
        GetActiveProcessorGroupCount() <= 1) {
        return static_cast<unsigned>(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
    }
    return std::max(1U, std::thread::hardware_concurrency());
}

}  // namespace tavlo::platform
