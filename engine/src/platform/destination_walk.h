// Where a destination's name leads. The path is opened one name at a time,
// and each symbolic link on the way, in the folders as well as at the end,
// is read relative to the descriptor of the folder it stands in after the
// shared-folder rules (sticky_folder_rules.h) have accepted it, so that what
// the run later opens or replaces is the entry that was checked. POSIX only.
#pragma once

#include <sys/stat.h>

#include <string>

namespace tavlo::platform {

struct WalkedDestination {
    WalkedDestination() = default;
    WalkedDestination(const WalkedDestination&) = delete;
    WalkedDestination& operator=(const WalkedDestination&) = delete;
    ~WalkedDestination();
    // Hands the folder's descriptor to the caller.
    int releaseFolder();

    // A name such as /dev/stdout or /dev/fd/3: the open descriptor it stands
    // for, with its offset and append mode as a shell redirection set them.
    int descriptor = -1;
    // Otherwise the final folder and the name in it.
    int folder = -1;
    struct stat folderStatus {};
    std::string name;
    // The final folder as a path from where the caller's name starts, for
    // messages and the commit record.
    std::string folderName;
    bool exists = false;
    struct stat entry {};  // the entry itself, not followed
    // A link of /proc that names no path (a deleted file still open, a
    // pipe): `name` is that link, which only the kernel can follow.
    bool namesNoPath = false;
};

// False with the reason when the name cannot be followed: a loop, a folder
// that cannot be opened, or a link that the shared-folder rules refuse.
bool WalkDestination(const std::string& path, WalkedDestination& walked, std::string& error);

}  // namespace tavlo::platform
