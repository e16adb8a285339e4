// The file operations that replacing a set of results takes, one
// implementation per system (file_system_posix.cpp, file_system_windows.cpp)
// and a fake one for the tests. The order in which they are called, and what
// is undone when one fails, is decided once, by the commit plan
// (commit_plan.h). Destinations are numbered from 0. Nothing here throws: a
// call that fails returns false and puts the system's reason, a short text
// such as "Permission denied", in `error`.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace tavlo::platform {

class CommitOperations {
public:
    virtual ~CommitOperations() = default;

    [[nodiscard]] virtual std::size_t count() const = 0;
    // The destination's name as messages show it.
    [[nodiscard]] virtual std::string destinationName(std::size_t i) const = 0;
    // The full name of a helper file (a backup, a lock, the record) for
    // messages that say it was kept or could not be removed.
    [[nodiscard]] virtual std::string backupName(std::size_t i) const = 0;
    [[nodiscard]] virtual std::string lockName(std::size_t i) const = 0;
    [[nodiscard]] virtual std::string recordName() const = 0;

    // The destinations whose locks to take, in the one order that every run
    // uses; destinations that share a lock appear once.
    [[nodiscard]] virtual std::vector<std::size_t> lockOrder() const = 0;
    // Waits for the lock of destination i. A lock that cannot be taken
    // leaves no file of its own; a name that could not be removed is added
    // to `left`.
    virtual bool lock(std::size_t i, std::string& error, std::vector<std::string>& left) = 0;
    // Removes the lock's file, where it has one, and releases the lock; the
    // lock is released also when the removal fails.
    virtual bool unlock(std::size_t i, std::string& error) = 0;

    // Finishes or undoes the set of an earlier run that ended in the middle
    // of its moves onto one of these destinations; false, with the record
    // and the reason in `report`, where a record stands that cannot be
    // acted on.
    virtual bool recover(RecoveryReport& report) = 0;

    // Looks at what stands at destination i: `exists` tells whether an
    // earlier file does; false where it may not be replaced.
    virtual bool inspect(std::size_t i, bool& exists, std::string& error) = 0;

    // Writes the record of the set to the disk, for a later run to finish or
    // undo the set when this one ends before it has; removes it afterwards,
    // once no backup that it names is left.
    virtual bool writeRecord(std::string& error) = 0;
    virtual bool removeRecord(std::string& error) = 0;

    // Gives the earlier file of destination i a second name, its backup,
    // while it keeps its own. `linked` is false, with nothing done, where
    // the file system has no second names.
    virtual bool linkAside(std::size_t i, bool& linked, std::string& error) = 0;
    // Moves the earlier file of destination i to its backup name.
    virtual bool moveAside(std::size_t i, std::string& error) = 0;
    // Gives the new file its destination's name, replacing what stands there.
    virtual bool putInPlace(std::size_t i, std::string& error) = 0;
    // Whether the earlier file of destination i still stands under its own
    // name, which a put in place that failed part way may have taken.
    [[nodiscard]] virtual bool earlierStands(std::size_t i) const = 0;
    // Moves the backup of destination i back to the destination's name.
    virtual bool restore(std::size_t i, std::string& error) = 0;
    // Removes the new file from a destination where no file stood before.
    virtual bool removeNew(std::size_t i, std::string& error) = 0;
    virtual bool removeBackup(std::size_t i, std::string& error) = 0;

    // Flushes the folders of the set to the disk, so that the new names last
    // through a power cut.
    virtual bool flushFolders(std::string& error) = 0;
};

}  // namespace tavlo::platform
