// The bytes of an input alignment: a file, or standard input for "-", taken
// as they are, or inflated when they start with gzip's magic bytes.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/input_file.h"

namespace tavlo {

class InputSource {
public:
    InputSource() = default;
    virtual ~InputSource() = default;
    InputSource(const InputSource&) = delete;
    InputSource& operator=(const InputSource&) = delete;

    // Reads up to `n` bytes into `to`; returns 0 at the end of the input or
    // when reading failed, and then error() says which.
    virtual std::size_t read(char* to, std::size_t n) = 0;
    // Empty, or the reason why reading failed.
    [[nodiscard]] virtual const std::string& error() const = 0;
};

// The name that stands for standard input (as IN) or output (as OUT).
inline constexpr std::string_view kStandardStream = "-";

// What an opened input turned out to be.
struct OpenedInput {
    std::unique_ptr<InputSource> source;
    // The size of a regular uncompressed file, or 0 when it is not known.
    std::size_t sizeHint = 0;
    // The bytes the input will likely give, or 0: for gzip, the length that
    // the last member's trailer records (its low 32 bits), only a guess.
    std::size_t likelyBytes = 0;
    bool gzip = false;
    // The plain file beneath `source` (owned by it) when its bytes are the
    // file's as they are, for reads at any offset; null otherwise.
    std::FILE* file = nullptr;
    // The regular file beneath `source` (owned by it), gzip or not, and its
    // snapshot as it was opened, for telling whether it changed while it
    // was read; null for a pipe, a FIFO or a device, which cannot tell.
    std::FILE* watched = nullptr;
    platform::FileSnapshot opened = {};
};

// Opens `path` ("-": standard input) and looks at its first bytes: gzip data
// is inflated as it is read. Returns an empty source with the system's reason
// in `error` when the file cannot be opened or is a directory.
OpenedInput OpenInput(const std::string& path, std::string& error);

// Reads `prefix` first and then `rest`: bytes looked at, or rewritten, before
// the reader takes over.
std::unique_ptr<InputSource> Prefixed(std::string prefix, std::unique_ptr<InputSource> rest);

// The first byte of `source` that is not white space, or -1 when there is
// none; `source` is left to read from its start again.
int PeekFirstNonBlank(std::unique_ptr<InputSource>& source);

}  // namespace tavlo
