/*
 * Passes the library's call straight on to the platform layer.
 */
#include "platform/file_system.h"
#include "tavlo/tavlo.h"

namespace tavlo {

void CleanUpOnFatalSignals() { platform::CleanUpOnFatalSignals(); }

}  // namespace tavlo
