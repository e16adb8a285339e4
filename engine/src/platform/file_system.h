// The file-system calls behind the result files, one implementation per
// system (file_system_posix.cpp, file_system_windows.cpp). Paths are UTF-8.
// Nothing here throws: a call that fails returns false and puts the system's
// reason, a short text such as "Permission denied", in `error`.
//
// A run writes each result either straight to its destination (a FIFO or a
// character device, as a shell redirection does) or to a private temporary
// file beside it, and then replaces the files of the whole set together or
// not at all. A temporary file that the run leaves unused disappears with it,
// also when the run ends on a signal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavlo::platform {

// Two names of one file have equal identities; a name of no file has none.
struct FileIdentity {
    bool exists = false;
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
};
// Follows symbolic links.
FileIdentity IdentityOf(const std::string& path);
bool IsDirectory(const std::string& path);
// True when the file system takes two full, normalised paths for one name:
// byte for byte on POSIX, without regard to case on Windows.
bool SameName(const std::string& a, const std::string& b);

struct CommitOutcome {
    bool ok = false;
    // When !ok: the output that could not be committed, the reason, and for
    // every output whether its destination now holds the new result (none,
    // unless putting back an earlier destination failed as well).
    std::size_t failed = 0;
    std::string error;
    std::vector<bool> replaced;
};

class PendingOutput;
CommitOutcome CommitAll(const std::vector<PendingOutput*>& outputs,
                        const std::function<void(std::size_t output)>& waiting = nullptr);

// One result on its way to its destination.
class PendingOutput {
public:
    PendingOutput();
    // An output that was not committed leaves no file of its own behind.
    ~PendingOutput();
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    // Looks at what stands at `destination` and opens a stream for the
    // result, which the caller closes (fclose) before finish():
    //  - nothing, or a regular file: a new temporary file in the same folder,
    //    readable by the owner alone while it is written; a symbolic link is
    //    followed, so that its final target is replaced and the link stays;
    //  - a FIFO or a character device: the destination itself, opened for
    //    writing as a shell redirection would (waiting for a FIFO's reader).
    // Refuses a directory ("Is a directory"), a block device, a socket and
    // anything else, and a temporary file that cannot be made, with the reason.
    std::FILE* open(const std::string& destination, std::string& error);
    // After the stream was closed: flushes the temporary file to the disk and
    // gives it its final mode, owner and group (those of the file it replaces
    // where the process may set them, otherwise those of a new file).
    bool finish(std::string& error);
    // True for a FIFO or device, which the run writes as it goes.
    [[nodiscard]] bool writesThrough() const;

    struct State;

private:
    friend CommitOutcome CommitAll(const std::vector<PendingOutput*>& outputs,
                                   const std::function<void(std::size_t output)>& waiting);
    std::unique_ptr<State> state_;
};

// Moves every finished temporary file over its destination, all or none:
// every destination that exists is first linked (or, where the file system
// has no links, moved) to a hidden backup name, and a failure part way puts
// the earlier destinations back. Runs that commit onto a destination of this
// set, in this process or another, wait for each other, so that a set never
// mixes results of two runs; runs onto other names in the same folder do not
// wait. Signals that end the process are held back until the set is complete.
// Afterwards the folders are flushed to the disk. Outputs that write through
// are left as they are. While another run holds the lock of an output for
// longer than a second, `waiting` is told that output's index, once.
CommitOutcome CommitAll(const std::vector<PendingOutput*>& outputs,
                        const std::function<void(std::size_t output)>& waiting);

}  // namespace tavlo::platform
