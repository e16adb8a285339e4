// Inflating gzip input as it is read. zlib is the plain way; ISA-L's igzip,
// where the build has it, inflates the same data more than twice as fast.
// Both read every member of a file made of several, and check each member's
// length and CRC, so that a cut or damaged file is refused, never half read.
#pragma once

#include <memory>

#include "input/input_source.h"

namespace tavlo {

enum class GzipLibrary { Zlib, Isal };

// True when this build can inflate with `library`.
bool HasGzipLibrary(GzipLibrary library);

// Inflates `compressed` with the fastest library the build has, on a thread
// of its own that works ahead of the reader by a few chunks, or on the
// reader's thread where the system gives no further thread. Without any
// library every read fails with a reason that says so.
std::unique_ptr<InputSource> Inflating(std::unique_ptr<InputSource> compressed);

// Inflates `compressed` with `library` on the caller's thread; null when the
// build lacks it.
std::unique_ptr<InputSource> InflatingWith(GzipLibrary library,
                                           std::unique_ptr<InputSource> compressed);

// Implemented by the file of each library.
std::unique_ptr<InputSource> ZlibInflating(std::unique_ptr<InputSource> compressed);
std::unique_ptr<InputSource> IsalInflating(std::unique_ptr<InputSource> compressed);

}  // namespace tavlo
