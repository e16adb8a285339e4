// Opening the input alignment, which a run reads once from start to end.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace tavlo::platform {

// Opens the file named `path` (UTF-8) for reading in binary mode and tells
// the system that it will be read sequentially. `size` is set to the size of
// a regular file and to 0 for anything else. Returns nullptr with the
// system's reason in `error`; a folder is refused as "Is a directory".
std::FILE* OpenInput(const std::string& path, std::size_t& size, std::string& error);
// Standard input, switched to binary mode; `size` as for OpenInput.
std::FILE* StandardInput(std::size_t& size);

}  // namespace tavlo::platform
