#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux_calls.h"

namespace tavlo::platform {

int OpenUnnamedTemporary(int /*folder*/) { return -1; }

int NameUnnamed(int /*file*/, int /*folder*/, const char* /*name*/) {
    errno = ENOTSUP;
    return -1;
}

int RenameNoReplace(int folder, const char* from, const char* to) {
    // Only a link refuses an existing name; where links are missing, the
    // name is checked first.
    if (::linkat(folder, from, folder, to, 0) == 0) {
        return ::unlinkat(folder, from, 0);
    }
    if (errno == EEXIST) {
        return -1;
    }
    struct stat st {};
    if (::fstatat(folder, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(folder, from, folder, to);
}

bool ReadFileModeMask(mode_t& /*mask*/) { return false; }

void StartWriteBack(int /*file*/, off_t /*offset*/, off_t /*size*/) {}

}  // namespace tavlo::platform
