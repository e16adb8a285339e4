// Result files that appear only when the whole run has succeeded: each is
// written beside its destination under a temporary name and the set is moved
// into place at the end, all or none, so that a refused or failed run leaves
// existing files as they were. A FIFO or a device is written as the run goes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/text_writer.h"
#include "output/commit_plan.h"
#include "platform/file_system.h"

namespace tavlo {

class PendingFile {
public:
    // Creates the temporary file, or opens a FIFO or device. Returns false
    // with the system's reason.
    bool create(const std::string& destination, std::string& error);
    TextWriter& writer() { return writer_; }
    // Starts writing out, closing and flushing the temporary file to the
    // disk on the writer's thread, while the run goes on; nothing more may
    // be written to it.
    void finishBehind();
    // Writes out and closes the temporary file and flushes it to the disk,
    // or waits for finishBehind() to have done so; false with the reason.
    bool finish(std::string& error);
    [[nodiscard]] bool writesThrough() const { return output_.writesThrough(); }
    // True once any of the result went past the writer's buffer.
    [[nodiscard]] bool delivered() const { return writer_.delivered(); }
    platform::PendingOutput& output() { return output_; }

private:
    // Declared first so that the stream closes before its file is dropped.
    platform::PendingOutput output_;
    TextWriter writer_;
    bool finishing_ = false;
};

// Moves every finished file over its destination, or none (see
// commit_plan.h for how). Files that write through are left as they are; the
// outcome's lists cover every file of `files`, and the helper names in it
// are shown as NamedFile::shown() shows names. While another run holds the
// lock of a file for longer than a second, `waiting` is told its index, once.
CommitOutcome CommitAll(const std::vector<PendingFile*>& files,
                        const std::function<void(std::size_t file)>& waiting = nullptr);

struct NamedFile {
    std::string role;  // "infile", "outfile", ...
    std::string path;
    // The name as Tavlo's messages show it: control characters are written
    // as escapes, so that a name cannot fake a line of a status text.
    [[nodiscard]] std::string shown() const;
};

// Returns true with the indices of the first two names that
// refer to the same file: the same path written two ways, a symbolic link
// or a hard link, or names that differ only in case in a folder that
// ignores case.
bool FindSameFile(const std::vector<NamedFile>& files, std::size_t& a, std::size_t& b);

// True when `path` names an existing directory.
bool IsDirectory(const std::string& path);

}  // namespace tavlo
