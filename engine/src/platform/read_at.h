// Reading an open file at any offset, without moving its position, so that
// several threads can read parts of it at once.
#pragma once

#include <cstddef>
#include <cstdio>

namespace tavlo::platform {

// Reads up to `size` bytes at `offset` of `file` into `data`; returns the
// bytes read, fewer only at the end of the file. Returns false in `failed`
// when the system refused the read (or cannot read at an offset).
std::size_t ReadAt(std::FILE* file, std::size_t offset, char* data, std::size_t size, bool& failed);

}  // namespace tavlo::platform
