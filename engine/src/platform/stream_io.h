// Reads and writes of the run's unbuffered binary streams, with the system's
// own reason when one fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tavlo::platform {

// Reads up to `size` bytes. Returns how many were read: 0 at the end of the
// input, and also when the read failed, with the reason in `error`.
std::size_t ReadSome(std::FILE* file, char* data, std::size_t size, std::string& error);
// Writes all `size` bytes; false with the reason.
bool WriteAll(std::FILE* file, const char* data, std::size_t size, std::string& error);
// Starts writing the `size` bytes written at `offset` to the disk, without
// waiting, so that flushing the file at its end has less left to wait for.
void StartWriteBack(std::FILE* file, std::uint64_t offset, std::size_t size);

}  // namespace tavlo::platform
