// Which names in a shared folder a run may trust. In a sticky folder that
// others may write to, such as /tmp, anyone can plant a name, so a run
// follows a symbolic link there, or writes through a FIFO or an existing file
// there, only when it belongs to the run's own user or to the folder's owner.
// These are the kernel's protected_symlinks, protected_fifos and
// protected_regular rules at their strictest, applied whatever those are set
// to, and to root as well. POSIX only.
#pragma once

#include <sys/stat.h>

namespace tavlo::platform {

// A sticky folder that users other than its owner may write to.
bool IsSharedFolder(const struct stat& folder);
// True unless `entry` stands in a shared folder and belongs to neither the
// run's user nor the folder's owner.
bool IsTrustedEntry(const struct stat& folder, const struct stat& entry);
// Why an entry that is not trusted is refused, for the status text.
const char* UntrustedEntryReason(const struct stat& entry);

}  // namespace tavlo::platform
