// A stream of its own on the process's standard output.
#pragma once

#include <cstdio>
#include <string>

namespace tavlo::platform {

// A second descriptor of standard output in binary mode, as a stream that can
// be closed while standard output stays open; nullptr with the reason.
std::FILE* DuplicateStandardOutput(std::string& error);

}  // namespace tavlo::platform
