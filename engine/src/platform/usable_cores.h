// The processors that a run's threads may use.
#pragma once

namespace tavlo::platform {

// The cores this process may run on, which taskset, a container's CPU set or
// a Windows affinity mask can make fewer than the machine has; at least 1.
unsigned UsableCores();

}  // namespace tavlo::platform
