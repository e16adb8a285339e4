// What the POSIX files of the platform layer share: the state of one pending
// output, the hidden helper names beside a destination, and the clean-up of
// those names when a signal ends the process.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/commit_record.h"
#include "platform/file_metadata.h"
#include "platform/file_system.h"

namespace tavlo::platform {

struct PendingOutput::State {
    bool through = false;
    int folder = -1;         // the destination's folder
    std::string folderName;  // its name as the caller gave it
    std::string name;        // the destination's name in it
    std::size_t nameLimit = NAME_MAX;
    int file = -1;          // the temporary file, kept open for fsync and linking
    bool unnamed = false;   // an O_TMPFILE file, which has no name until committed
    std::string temporary;  // the name of a named temporary file
    int temporarySlot = -1;
    bool replacesFile = false;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    ExtendedMetadata metadata;  // handed on from the file it replaces
    std::string mark;           // the commit mark of the temporary file, or empty
    int replaced = -1;          // the file it replaces, until its cache is dropped

    ~State();
    bool createTemporary(std::string& error);
};

namespace posix {

inline std::string Reason(int error) { return std::strerror(error); }

// Registers a name in `folder` to remove when a signal ends the process;
// returns its slot, or -1 when there is no room.
int Register(int folder, const std::string& name);
void Unregister(int& slot);

// While one exists, signals that end the process wait for it to go, so that
// a set being replaced is completed first.
class HoldSignals {
public:
    HoldSignals();
    ~HoldSignals();
    HoldSignals(const HoldSignals&) = delete;
    HoldSignals& operator=(const HoldSignals&) = delete;
};

// Hidden names beside a destination: ".NAME.tavlo-KIND" and a tail, cut to
// fit the folder's name limit.
std::string HelperName(const std::string& base, const std::string& kind, const std::string& tail,
                       std::size_t limit);
std::string RandomTail();
// A stable short tag for a name.
std::string NameTag(const std::string& base);
// Errors of a file system that cannot give a file a second name.
bool OnlyLinksAreMissing(int error);
std::size_t NameLimit(int folder);
// A helper name in `folder` as messages show it: beside the name that the
// caller gave.
std::string ShownName(const std::string& folderName, const std::string& name);

// The lock of one destination: a hidden file beside it, locked with flock,
// which the kernel releases when its holder ends in any way. The holder
// removes the file before unlocking; a waiter that then gets the lock of the
// removed file sees that its name has gone and takes the lock again.
class DestinationLock {
public:
    DestinationLock(int folder, std::string name) : folder_(folder), name_(std::move(name)) {}
    DestinationLock(const DestinationLock&) = delete;
    DestinationLock& operator=(const DestinationLock&) = delete;
    ~DestinationLock();

    // Waits for the lock, or with !wait gives up at once when another run
    // holds it (`busy`). A lock file that this call made and could not lock
    // is removed again, or named in `left`.
    // While another run holds the lock, `waiting` (when set) is told once,
    // after one second.
    bool take(bool wait, bool& busy, std::string& error, std::vector<std::string>& left,
              const std::function<void()>& waiting = nullptr);
    // Removes the lock file and unlocks; false with the reason when the file
    // could not be removed.
    bool release(std::string& error);

private:
    int folder_;
    std::string name_;
    int fd_ = -1;
    int slot_ = -1;
};

// The name of the lock of destination `base`.
std::string LockName(const std::string& base, std::size_t limit);

// Marks a new file as the set's own (commit_mark_posix.cpp): returns the
// mark, or empty where the file system keeps no extended attributes.
std::string SetCommitMark(int file);
void RemoveCommitMark(int file);
enum class MarkFound { kSame, kOther, kUnreadable };
// The mark of `name` in `folder`, which `looked` describes.
MarkFound ReadCommitMark(int folder, const std::string& name, const struct stat& looked,
                         const std::string& mark);

// The record of a set being replaced (commit_record.h): a copy beside every
// destination, written before the first move and removed after the last
// backup.
std::string RecordName(const std::string& base, std::size_t limit);
// Writes one copy of the record and flushes it, but not its folder; removes
// a part written.
bool WriteRecord(int folder, const std::string& name, const std::vector<RecordEntry>& entries,
                 std::string& error);
// True when `held` says that this process holds the lock of `name` in the
// folder with that identity.
using HeldLock = bool (*)(const void* context, dev_t volume, ino_t index, const std::string& lock);

// What became of a record found beside a destination.
enum class RecordFate {
    kMended,    // the set is finished or undone
    kNotOurs,   // another user's file, or not a record: never acted on
    kBusy,      // a live run holds a file of the set, and mends it itself
    kUnusable,  // a folder of the set is not found where the record says
};
// What recovery could not do: helper files left, each as "NAME (reason)",
// and files kept as they may not be the set's own.
struct RecoveryNotes {
    std::vector<std::string> left;
    std::vector<std::string> inDoubt;
};
// Finishes or undoes the set of the dead run whose record is `record` in
// `folder` (shown as `shownFolder`), whose lock the caller holds. Only a
// record of this user's runs is read. Every destination of the set whose
// lock the caller does not hold is locked first. `why` tells what made a
// record unusable. The record stays while a backup that it names does.
RecordFate RecoverRecord(int folder, const std::string& shownFolder, const std::string& record,
                         HeldLock held, const void* context, RecoveryNotes& notes,
                         std::string& why);

}  // namespace posix

}  // namespace tavlo::platform
