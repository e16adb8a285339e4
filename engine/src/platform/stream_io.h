// Reads and writes of the run's unbuffered binary streams, with the system's
// own reason when one fails.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace tavlo::platform {

// Reads up to `size` bytes. Returns how many were read: 0 at the end of the
// input, and also when the read failed, with the reason in `error`.
std::size_t ReadSome(std::FILE* file, char* data, std::size_t size, std::string& error);
// Writes all `size` bytes; false with the reason.
bool WriteAll(std::FILE* file, const char* data, std::size_t size, std::string& error);

}  // namespace tavlo::platform
