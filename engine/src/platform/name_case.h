// Whether a folder tells names apart by case. FAT and exFAT volumes, and
// ext4 folders made case-insensitive, take "a.phy" and "A.PHY" for one name
// even where they report two different file numbers for it.
#pragma once

#include <string>

namespace tavlo::platform {

// True when the existing folder `folder` (a UTF-8 path) ignores the case of
// names. Where the file system does not say, an entry of the folder is
// looked up under its name in the other case; a folder without one is asked
// with a hidden name that is made and removed at once.
bool FolderIgnoresCase(const std::string& folder);

}  // namespace tavlo::platform
