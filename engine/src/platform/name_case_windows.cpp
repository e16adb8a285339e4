#include "platform/name_case.h"

namespace tavlo::platform {

// Windows folders ignore case unless a folder was set to tell it apart,
// which programs cannot rely on.
bool FolderIgnoresCase(const std::string&) { return true; }

}  // namespace tavlo::platform
