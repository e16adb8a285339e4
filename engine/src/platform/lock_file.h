// The lock file that runs onto one destination share: a hidden regular file
// beside it, locked with flock, which the kernel releases when its holder
// ends in any way. Anyone may plant that name in a shared folder, so it is
// opened without following a link and without waiting for a FIFO's other
// end; whatever is not a regular file there is refused, and so is another
// user's lock that the shared-folder rules do not trust. POSIX only.
#pragma once

#include <functional>
#include <string>

namespace tavlo::platform {

// Creates `name` in `folder` where it is missing, and waits for its lock.
// Returns the locked descriptor, or -1 with the reason. While another run
// holds the lock, `waiting` (when set) is called once, after one second.
// The holder removes the file before unlocking; a waiter that then gets the
// lock of the removed file sees that its name has gone and takes it again.
int TakeLockFile(int folder, const std::string& name, const std::function<void()>& waiting,
                 std::string& error);

}  // namespace tavlo::platform
