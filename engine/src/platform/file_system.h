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
// True where `path` names a FIFO or a device, which a run writes as it goes
// and which has no folder to hold a file beside it: on POSIX what stands
// there, on Windows also a device name such as NUL, CON or COM1, which
// every folder has.
bool IsDevice(const std::string& path);
// True where `path` names the null device, which keeps nothing.
bool IsNullDevice(const std::string& path);
// True when the file system takes two full, normalised paths for one name:
// byte for byte on POSIX, without regard to case on Windows.
bool SameName(const std::string& a, const std::string& b);

class PendingOutput;
class CommitOperations;

// From this call on, signals that end the process remove the helper files of
// the outputs that exist (see tavlo::CleanUpOnFatalSignals); before it, no
// signal action is changed.
void CleanUpOnFatalSignals();

// The operations that replace the finished temporary files of `outputs`,
// none of which writes through. Runs that commit onto a destination of the
// set, in this process or another, wait for each other, so that a set never
// mixes results of two runs; runs onto other names in the same folder do not
// wait, and while another run holds the lock of an output for longer than a
// second, `waiting` is told that output's position in `outputs`, once.
// Signals that end the process are held back while the operations exist.
std::unique_ptr<CommitOperations> CommitOperationsFor(
    const std::vector<PendingOutput*>& outputs,
    const std::function<void(std::size_t output)>& waiting = nullptr);

// What a recovery did and could not do.
struct RecoveryReport {
    std::size_t recovered = 0;  // sets mended
    // Helper files that could not be removed, each as "NAME (reason)".
    std::vector<std::string> left;
    // Destinations kept as they are because they may not hold the set's own
    // file.
    std::vector<std::string> inDoubt;
    // When the recovery failed: a record that could not be acted on, by
    // name, or empty where a destination's folder could not be looked at;
    // and the reason.
    std::string record;
    std::string error;
};

// Finishes or undoes the set of a run that ended in the middle of replacing
// files at any of `destinations`, and removes what it left. Returns false
// where a destination's folder cannot be looked at or a record found there
// cannot be acted on.
bool RecoverDestinations(const std::vector<std::string>& destinations, RecoveryReport& report);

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
    // Lets the system forget the cached pages of the file that this output
    // replaces, which it would otherwise free while the set is committed;
    // slow for a large file, so called off the run's own thread.
    void dropReplacedCache();

    struct State;

    State& state() { return *state_; }

private:
    std::unique_ptr<State> state_;
};

}  // namespace tavlo::platform
