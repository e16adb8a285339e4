// The calls that only Linux has, behind plain functions: linux_calls_linux.cpp
// makes them, linux_calls_fallback_posix.cpp stands in for them on other
// POSIX systems with what those have.
#pragma once

#include <sys/types.h>

namespace tavlo::platform {

// A new file in `folder` that has no name until NameUnnamed gives it one,
// readable by its owner alone; -1 where the system cannot make one (then a
// named temporary file is used).
int OpenUnnamedTemporary(int folder);
// Gives the unnamed file `file` the name `name` in `folder`; 0, or -1 with
// errno set.
int NameUnnamed(int file, int folder, const char* name);
// Renames `from` to `to` in `folder` unless `to` exists (errno EEXIST); 0 or
// -1 with errno set.
int RenameNoReplace(int folder, const char* from, const char* to);
// Starts writing `size` bytes of `file` from `offset` to the disk without
// waiting for them, so that a later fsync has less left to wait for; does
// nothing where the system cannot.
void StartWriteBack(int file, off_t offset, off_t size);
// The process's file mode creation mask, read without changing it; false
// where the system cannot tell.
bool ReadFileModeMask(mode_t& mask);

}  // namespace tavlo::platform
