// The null device as the tests name it on each system.
#pragma once

namespace tavlo {

#ifdef _WIN32
inline constexpr const char* kNullDevice = "NUL";
#else
inline constexpr const char* kNullDevice = "/dev/null";
#endif

}  // namespace tavlo
