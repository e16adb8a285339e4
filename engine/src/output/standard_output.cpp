/*
 * Hands a text writer a duplicate of standard output and leaves stream identity to the platform
 * layer.
 */
#include "output/standard_output.h"

#include "platform/standard_output.h"

namespace tavlo {

bool AttachStandardOutput(TextWriter& writer, std::string& error) {
    std::FILE* stream = platform::DuplicateStandardOutput(error);
    // A failed duplication leaves the writer untouched.
    if (stream == nullptr) {
        return false;
    }
    writer.attach(stream);
    return true;
}

platform::FileIdentity StandardStreamIdentity(int stream) {
    return platform::StreamIdentity(stream);
}

}  // namespace tavlo
