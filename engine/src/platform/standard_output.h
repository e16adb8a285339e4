// A stream of its own on the process's standard output.
#pragma once

#include <cstdio>
#include <string>

#include "platform/file_system.h"

namespace tavlo::platform {

// A second descriptor of standard output in binary mode, as a stream that can
// be closed while standard output stays open; nullptr with the reason.
std::FILE* DuplicateStandardOutput(std::string& error);

// The file that standard stream `stream` (0, 1 or 2) is open on; none for a
// terminal, a device or a console.
FileIdentity StreamIdentity(int stream);

}  // namespace tavlo::platform
