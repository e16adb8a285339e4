/*
 * Judges entries from stat results alone, so the caller must supply those of the folder and of the
 * entry itself.
 */
#include <unistd.h>

#include "platform/sticky_folder_rules.h"

namespace tavlo::platform {

bool IsSharedFolder(const struct stat& folder) {
    // Mode 1777 counts as shared; 0777 lacks the sticky bit, and 1755 lets neither group nor
    // others write.
    return S_ISDIR(folder.st_mode) && (folder.st_mode & S_ISVTX) != 0 &&
           (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool IsTrustedEntry(const struct stat& folder, const struct stat& entry) {
    return !IsSharedFolder(folder) || entry.st_uid == ::geteuid() || entry.st_uid == folder.st_uid;
}

const char* UntrustedEntryReason(const struct stat& entry) {
    // Seen only if the caller used lstat or its like, as stat reports the link's target.
    if (S_ISLNK(entry.st_mode)) {
        return "another user's symbolic link in a shared folder, which Tavlo does not follow";
    }
    if (S_ISFIFO(entry.st_mode)) {
        return "another user's FIFO in a shared folder, which Tavlo does not write";
    }
    return "another user's file in a shared folder, which Tavlo does not replace";
}

}  // namespace tavlo::platform
