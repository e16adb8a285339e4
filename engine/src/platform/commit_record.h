// The record of a set being replaced, and what a later run does with the
// record of a run that ended in the middle of its moves. The record is
// written to the disk before the first move and removed after the clean-up,
// so that a record found while its set's locks are free belongs to a run
// that was killed or cut off by a power failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavlo {

struct RecordEntry {
    std::string folder;        // absolute
    std::string name;          // the destination
    std::string temporary;     // the new file's name before it takes the destination's
    std::string backup;        // the earlier file's second name, or empty where none stood
    std::uint64_t volume = 0;  // the identity of the new file
    std::uint64_t index = 0;
};

std::string FormatRecord(const std::vector<RecordEntry>& entries);
// False for a record cut short, which was never acted on.
bool ParseRecord(const std::string& text, std::vector<RecordEntry>& entries);

// What a later run finds at the names of one entry.
struct EntryFound {
    bool destinationExists = false;
    bool destinationIsNew = false;  // it holds the set's new file
    bool backupExists = false;
    bool backupIsDestination = false;  // the backup is a second name of what stands there
    bool temporaryIsNew = false;       // the new file's own name still stands
};

enum class RecoveryAction {
    kRemoveTemporary,
    kRemoveBackup,
    kRestoreBackup,  // the backup back to the destination's name
    kRemoveNew,      // the new file from a destination where none stood
    kKeepBackup,     // the destination holds a file of someone else's since
};
struct RecoveryStep {
    std::size_t entry = 0;
    RecoveryAction action = RecoveryAction::kRemoveBackup;
};

// A set whose every destination holds its new file is finished; any other is
// undone, destination by destination, where the destination still holds
// what the set left there.
std::vector<RecoveryStep> PlanRecovery(const std::vector<RecordEntry>& entries,
                                       const std::vector<EntryFound>& found);

}  // namespace tavlo
