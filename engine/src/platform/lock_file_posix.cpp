/*
 * Opens or creates the lock file, checks the opened file through its descriptor, waits for flock
 * on it, then compares it with whatever the name refers to by then. A descriptor is returned only
 * if it is still the named file; otherwise the loop opens the name afresh. A failure after the
 * open closes the descriptor and leaves a reason in the error text.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "lock_file.h"
#include "sticky_folder_rules.h"

namespace tavlo::platform {

namespace {

std::string NotRegular(const std::string& name) {
    return "the lock file " + name + " beside it is not a regular file";
}

// Waits for the lock of `fd`; true when it is held.
bool Lock(int fd, const std::function<void()>& waiting) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point tell = Clock::now() + std::chrono::seconds(1);
    int locked = -1;
    // Polls every 10 ms for the first second, so that a short wait stays silent; only then is the
    // caller told and a blocking flock used.
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 &&
           (errno == EWOULDBLOCK || errno == EINTR) && Clock::now() < tell) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (locked == 0) {
        return true;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
        return false;
    }
    if (waiting) {
        waiting();
    }
    while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    return locked == 0;
}

}  // namespace

int TakeLockFile(int folder, const std::string& name, const std::function<void()>& waiting,
                 std::string& error) {
    std::function<void()> tell = waiting;
    for (;;) {
        const int fd =
            ::openat(folder, name.c_str(),
                     O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
        struct stat held {};
        if (fd < 0) {
            // Kept at once, because fstatat below can overwrite errno.
            const int failure = errno;
            struct stat there {};
            // O_NOFOLLOW makes the open fail on a symbolic link; looking at the name itself gives
            // a clearer reason than the errno text.
            error = ::fstatat(folder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                            !S_ISREG(there.st_mode)
                        ? NotRegular(name)
                        : std::strerror(failure);
            return -1;
        }
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            error = NotRegular(name);
            ::close(fd);
            return -1;
        }
        // Another user's lock in a shared folder could be held forever.
        struct stat shared {};
        if (::fstat(folder, &shared) != 0 || !IsTrustedEntry(shared, held)) {
            error =
                "the lock file " + name + " beside it belongs to another user of a shared folder";
            ::close(fd);
            return -1;
        }
        if (!Lock(fd, tell)) {
            error = std::strerror(errno);
            ::close(fd);
            return -1;
        }
        tell = nullptr;  // said once is enough
        struct stat named {};
        // Device and inode together identify a file. If the name is gone or now stands for a newer
        // file, later runs would lock something else, so this lock is dropped.
        if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            return fd;
        }
        ::close(fd);
    }
}

}  // namespace tavlo::platform
