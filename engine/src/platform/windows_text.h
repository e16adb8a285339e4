// What the Windows platform files share: names in UTF-16 for the system's
// wide calls, and the system's error codes as the reasons a run shows.
#pragma once

#include <windows.h>

#include <string>

namespace tavlo::platform {

// `utf8` in UTF-16. Bytes that are not UTF-8 come out as U+FFFD, so such a
// name fails to open instead of naming another file.
std::wstring Wide(const std::string& utf8);
// `wide` in UTF-8.
std::string Utf8(const std::wstring& wide);

// The C library's error number closest to a system error code.
int ErrnoFor(DWORD code);
// The reason for a system error code in the words of the C library, as the
// other platforms give it ("No such file or directory", "File too large").
std::string ReasonFor(DWORD code);

}  // namespace tavlo::platform
