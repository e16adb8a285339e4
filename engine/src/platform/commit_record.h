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

// One destination of the set. A copy of the record stands beside every
// destination, so that a run onto any name of the set finds it; each copy
// names the folders relative to its own, so that a folder moved with its
// files, or too deep for a full path, is still found.
struct RecordEntry {
    std::string folder;        // relative to the record's folder ("." for it)
    std::string name;          // the destination
    std::string temporary;     // the new file's name before it takes the destination's
    std::string backup;        // the earlier file's second name, or empty where none stood
    std::uint64_t volume = 0;  // the identity of the new file
    std::uint64_t index = 0;
    // What a file that later took a freed identity cannot share with the
    // new file: its size and modification time, and a random mark in an
    // extended attribute where the file system keeps them (empty where not).
    std::uint64_t size = 0;
    std::uint64_t modifiedSeconds = 0;
    std::uint64_t modifiedNanoseconds = 0;
    std::string mark;
    // The folder's own identity, and its full path where one could be had:
    // the second way to it when the relative one leads elsewhere.
    std::uint64_t folderVolume = 0;
    std::uint64_t folderIndex = 0;
    std::string absoluteFolder;
    // False for a record of the first form, whose folder is a full path and
    // whose new files are known by their identity alone.
    bool detailed = true;
};

// The way from folder `from` to folder `to`, both full paths without links,
// "." or "..", as a relative path ("." for the same folder).
std::string RelativeFolder(const std::string& from, const std::string& to);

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
    // The destination has the new file's identity, size and time, but its
    // mark could not be read: it is kept, and named, rather than taken for
    // the new file.
    bool destinationInDoubt = false;
};

enum class RecoveryAction {
    kRemoveTemporary,
    kRemoveBackup,
    kRestoreBackup,  // the backup back to the destination's name
    kRemoveNew,      // the new file from a destination where none stood
    kKeepBackup,     // the destination holds a file of someone else's since
    kKeepInDoubt,    // the destination may hold the new file or another's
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
