/*
 * Turns the entries of a set into the text of a record and back, and works out which steps finish
 * or undo a set that was interrupted. Nothing here touches the disk: the caller supplies the text
 * and what it found at each name, and carries out the returned steps itself.
 */
#include "platform/commit_record.h"

#include <exception>

namespace tavlo {

namespace {

// Fields end with a zero byte, which no name holds, between a first line and
// a last one; a record cut short by a crash while it was written lacks the
// last.
constexpr char kRecordStart[] = "tavlo commit record 1\n";
constexpr char kRecordEnd[] = "end\n";
// Has to equal the number of AddField calls per entry in FormatRecord; a change to the fields also
// calls for a new first line, or old records would be misread.
constexpr std::size_t kFields = 6;

void AddField(std::string& text, const std::string& field) {
    text += field;
    text.push_back('\0');
}

}  // namespace

std::string FormatRecord(const std::vector<RecordEntry>& entries) {
    std::string text = kRecordStart;
    for (const RecordEntry& e : entries) {
        AddField(text, e.folder);
        AddField(text, e.name);
        AddField(text, e.temporary);
        AddField(text, e.backup);
        AddField(text, std::to_string(e.volume));
        AddField(text, std::to_string(e.index));
    }
    return text + kRecordEnd;
}

// `entries` is to be used after a true result; on false it may hold those read before the bad one.
bool ParseRecord(const std::string& text, std::vector<RecordEntry>& entries) {
    const std::string start = kRecordStart;
    const std::string end = kRecordEnd;
    entries.clear();
    if (text.size() < start.size() + end.size() || text.compare(0, start.size(), start) != 0 ||
        text.compare(text.size() - end.size(), end.size(), end) != 0) {
        return false;
    }
    std::vector<std::string> fields;
    std::size_t at = start.size();
    const std::size_t stop = text.size() - end.size();
    while (at < stop) {
        const std::size_t zero = text.find('\0', at);
        // A field must end before the last line begins, so text without its closing zero byte is
        // refused.
        if (zero == std::string::npos || zero >= stop) {
            return false;
        }
        fields.push_back(text.substr(at, zero - at));
        at = zero + 1;
    }
    // Twelve fields make two entries; seven, or none, are refused.
    if (fields.empty() || fields.size() % kFields != 0) {
        return false;
    }
    for (std::size_t f = 0; f < fields.size(); f += kFields) {
        RecordEntry e{fields[f], fields[f + 1], fields[f + 2], fields[f + 3], 0, 0};
        const std::string& volume = fields[f + 4];
        const std::string& index = fields[f + 5];
        // stoull would accept leading blanks and a sign, and turn "-1" into a huge number, so
        // anything but digits is refused first.
        if (e.name.empty() || volume.empty() || index.empty() ||
            volume.find_first_not_of("0123456789") != std::string::npos ||
            index.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        // What can still fail is a number too large for the type.
        try {
            e.volume = std::stoull(volume);
            e.index = std::stoull(index);
        } catch (const std::exception&) {
            return false;
        }
        entries.push_back(std::move(e));
    }
    return true;
}

std::vector<RecoveryStep> PlanRecovery(const std::vector<RecordEntry>& entries,
                                       const std::vector<EntryFound>& found) {
    bool complete = true;
    for (const EntryFound& f : found) {
        complete = complete && f.destinationIsNew;
    }
    std::vector<RecoveryStep> steps;
    for (std::size_t i = 0; i < found.size(); ++i) {
        const EntryFound& f = found[i];
        // The new file's own name is not needed whether the set is finished or undone.
        if (f.temporaryIsNew) {
            steps.push_back({i, RecoveryAction::kRemoveTemporary});
        }
        // A backup that is the same file as the destination means the link was made but the new
        // file never moved in, so dropping the extra name undoes the entry.
        if (complete || (f.backupExists && f.backupIsDestination)) {
            if (f.backupExists) {
                steps.push_back({i, RecoveryAction::kRemoveBackup});
            }
        } else if (f.backupExists) {
            // With the destination empty or holding the set's new file, the earlier file goes
            // back. With a third file there, the backup is kept, since restoring would destroy
            // that file.
            steps.push_back({i, !f.destinationExists || f.destinationIsNew
                                    ? RecoveryAction::kRestoreBackup
                                    : RecoveryAction::kKeepBackup});
        } else if (entries[i].backup.empty() && f.destinationIsNew) {
            // An empty backup field says that nothing stood here before. If a backup was recorded
            // but is gone, the new file stays, as it may be the one copy left.
            steps.push_back({i, RecoveryAction::kRemoveNew});
        }
    }
    return steps;
}

}  // namespace tavlo
