// Reading an open file at any offset, without moving its position, so that
// several threads can read parts of it at once.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace tavlo::platform {

// Reads up to `size` bytes at `offset` of `file` into `data`; returns the
// bytes read, fewer only at the end of the file. Sets `error` to the system's
// reason when it refused the read. On Windows the file's own position may
// move, so a stream that reads on after such reads must not be used.
std::size_t ReadAt(std::FILE* file, std::size_t offset, char* data, std::size_t size,
                   std::string& error);

}  // namespace tavlo::platform
