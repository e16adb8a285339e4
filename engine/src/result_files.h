// Result files that appear only when the whole run has succeeded: each is
// written beside its destination under a temporary name and moved into place
// at the end, so that a refused or failed run leaves existing files as they
// were.
#pragma once

#include <string>
#include <vector>

#include "text_writer.h"

namespace tavlo {

class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Creates the temporary file. Returns false with the system's reason.
    bool create(const std::string& destination, std::string& error);
    TextWriter& writer() { return writer_; }
    // Writes out and closes the temporary file; false with the reason.
    bool finish(std::string& error);
    // Moves the finished file over its destination; false with the reason.
    bool commit(std::string& error);

private:
    std::string destination_;
    std::string temporary_;
    TextWriter writer_;
    bool committed_ = false;
};

struct NamedFile {
    std::string role;  // "infile", "outfile", ...
    std::string path;
};

// Returns true with the indices of the first two names that
// refer to the same file: the same path written two ways, a symbolic link
// or a hard link.
bool FindSameFile(const std::vector<NamedFile>& files, std::size_t& a, std::size_t& b);

// True when `path` names an existing directory.
bool IsDirectory(const std::string& path);

}  // namespace tavlo
