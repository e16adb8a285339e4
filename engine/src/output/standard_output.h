// OUT "-": the converted alignment goes to standard output as the run goes.
#pragma once

#include <string>

#include "base/text_writer.h"
#include "platform/file_system.h"

namespace tavlo {

// Attaches `writer` to a stream of its own on standard output, so that closing
// it leaves the process's standard output open. False with the reason.
bool AttachStandardOutput(TextWriter& writer, std::string& error);

// The file that standard input (0) or standard output (1) stands for, as a
// shell redirection set it up; none when the stream is closed or is a
// terminal or another device, which many may share without harm.
platform::FileIdentity StandardStreamIdentity(int stream);

}  // namespace tavlo
