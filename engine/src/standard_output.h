// OUT "-": the converted alignment goes to standard output as the run goes.
#pragma once

#include <string>

#include "text_writer.h"

namespace tavlo {

// Attaches `writer` to a stream of its own on standard output, so that closing
// it leaves the process's standard output open. False with the reason.
bool AttachStandardOutput(TextWriter& writer, std::string& error);

}  // namespace tavlo
