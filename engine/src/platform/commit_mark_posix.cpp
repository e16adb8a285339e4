// The mark that tells a set's own new file from one that later took its freed
// identity: a random text in an extended attribute, set before the file is
// flushed and removed once no record names the file.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/posix_files.h"

namespace tavlo::platform::posix {

namespace {

constexpr char kMarkAttribute[] = "user.tavlo-commit";

}  // namespace

std::string SetCommitMark(int file) {
    const std::string mark = RandomTail() + RandomTail() + RandomTail() + RandomTail();
    // A file system that keeps no such attributes goes without; the size and
    // time of the file then stand in.
    return ::fsetxattr(file, kMarkAttribute, mark.data(), mark.size(), 0) == 0 ? mark
                                                                               : std::string();
}

void RemoveCommitMark(int file) { ::fremovexattr(file, kMarkAttribute); }

MarkFound ReadCommitMark(int folder, const std::string& name, const struct stat& looked,
                         const std::string& mark) {
    const int fd =
        ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return MarkFound::kUnreadable;
    }
    struct stat st {};
    char value[64];
    MarkFound found = MarkFound::kUnreadable;
    if (::fstat(fd, &st) != 0) {
        found = MarkFound::kUnreadable;
    } else if (st.st_dev != looked.st_dev || st.st_ino != looked.st_ino) {
        found = MarkFound::kOther;  // replaced since it was looked at
    } else {
        const ssize_t n = ::fgetxattr(fd, kMarkAttribute, value, sizeof value);
        if (n >= 0) {
            found = std::string(value, static_cast<std::size_t>(n)) == mark ? MarkFound::kSame
                                                                            : MarkFound::kOther;
        } else if (errno == ENODATA || errno == ERANGE) {
            found = MarkFound::kOther;
        }
    }
    ::close(fd);
    return found;
}

}  // namespace tavlo::platform::posix
