/*
 * Turns the entries of a set into the text of its commit record and back, and decides how to mend
 * a set that was interrupted. FormatRecord() and ParseRecord() must agree on the order and number
 * of fields, while RelativeFolder() gives the way from one folder to another. PlanRecovery() takes
 * the parsed entries with what was found on the disk for each and returns steps; it touches no
 * file itself, so the caller has to carry them out.
 */
#include "platform/commit_record.h"

#include <algorithm>
#include <exception>

namespace tavlo {

namespace {

// Fields end with a zero byte, which no name holds, between a first line and
// a last one; a record cut short by a crash while it was written lacks the
// last. Records of the first form, which earlier versions wrote, are still
// read.
constexpr char kFirstStart[] = "tavlo commit record 1\n";
constexpr char kRecordStart[] = "tavlo commit record 2\n";
constexpr char kRecordEnd[] = "end\n";
// The first form has folder, name, temporary, backup, volume and index; the second adds seven
// fields after them. A change to the fields needs a new first line, or records already on a disk
// would be split in the wrong places.
constexpr std::size_t kFirstFields = 6;
constexpr std::size_t kFields = 13;

// The zero byte is pushed as a character, since appending the literal "\0" would add an empty
// string.
void AddField(std::string& text, const std::string& field) {
    text += field;
    text.push_back('\0');
}

// The digit test is needed because std::stoull also takes leading spaces and signs and would turn
// "-1" into a huge number. A value past 18446744073709551615 makes it throw, which counts as
// unreadable.
bool ReadNumber(const std::string& field, std::uint64_t& value) {
    if (field.empty() || field.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    try {
        value = std::stoull(field);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Empty parts are dropped, so "/data//run/" gives "data" and "run".
std::vector<std::string> PartsOf(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at < path.size()) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        if (slash > at) {
            parts.push_back(path.substr(at, slash - at));
        }
        at = slash + 1;
    }
    return parts;
}

}  // namespace

// Both paths should be absolute and free of links, as realpath gives them, because ".." is counted
// by name alone. From /data/run/a to /data/out one part is shared, two are climbed and one is
// entered: "../../out".
std::string RelativeFolder(const std::string& from, const std::string& to) {
    const std::vector<std::string> a = PartsOf(from);
    const std::vector<std::string> b = PartsOf(to);
    std::size_t common = 0;
    while (common < a.size() && common < b.size() && a[common] == b[common]) {
        ++common;
    }
    std::string way;
    for (std::size_t i = common; i < a.size(); ++i) {
        way += way.empty() ? ".." : "/..";
    }
    for (std::size_t i = common; i < b.size(); ++i) {
        way += (way.empty() ? "" : "/") + b[i];
    }
    return way.empty() ? "." : way;
}

// An empty field still gets its zero byte, so each entry has exactly 13 fields and a missing mark
// or backup does not shift those behind it.
std::string FormatRecord(const std::vector<RecordEntry>& entries) {
    std::string text = kRecordStart;
    for (const RecordEntry& e : entries) {
        AddField(text, e.folder);
        AddField(text, e.name);
        AddField(text, e.temporary);
        AddField(text, e.backup);
        AddField(text, std::to_string(e.volume));
        AddField(text, std::to_string(e.index));
        AddField(text, std::to_string(e.size));
        AddField(text, std::to_string(e.modifiedSeconds));
        AddField(text, std::to_string(e.modifiedNanoseconds));
        AddField(text, e.mark);
        AddField(text, std::to_string(e.folderVolume));
        AddField(text, std::to_string(e.folderIndex));
        AddField(text, e.absoluteFolder);
    }
    return text + kRecordEnd;
}

// Goes by the return value alone: after false, `entries` may hold those read before the bad one.
bool ParseRecord(const std::string& text, std::vector<RecordEntry>& entries) {
    const std::string end = kRecordEnd;
    entries.clear();
    const bool first = text.rfind(kFirstStart, 0) == 0;
    const std::string start = first ? kFirstStart : kRecordStart;
    const std::size_t count = first ? kFirstFields : kFields;
    // The length is tested first, so that the first and last lines cannot overlap and the position
    // of the last one cannot fall below zero.
    if (text.size() < start.size() + end.size() || text.compare(0, start.size(), start) != 0 ||
        text.compare(text.size() - end.size(), end.size(), end) != 0) {
        return false;
    }
    std::vector<std::string> fields;
    std::size_t at = start.size();
    const std::size_t stop = text.size() - end.size();
    while (at < stop) {
        const std::size_t zero = text.find('\0', at);
        if (zero == std::string::npos || zero >= stop) {
            return false;
        }
        fields.push_back(text.substr(at, zero - at));
        at = zero + 1;
    }
    // In the second form 26 fields make two entries, while 27 are refused. A record without
    // entries is refused too.
    if (fields.empty() || fields.size() % count != 0) {
        return false;
    }
    for (std::size_t f = 0; f < fields.size(); f += count) {
        RecordEntry e;
        e.folder = fields[f];
        e.name = fields[f + 1];
        e.temporary = fields[f + 2];
        e.backup = fields[f + 3];
        e.detailed = !first;
        // The name is required, but the temporary name and the backup may be empty.
        bool ok = !e.name.empty() && ReadNumber(fields[f + 4], e.volume) &&
                  ReadNumber(fields[f + 5], e.index);
        if (!first) {
            ok = ok && ReadNumber(fields[f + 6], e.size) &&
                 ReadNumber(fields[f + 7], e.modifiedSeconds) &&
                 ReadNumber(fields[f + 8], e.modifiedNanoseconds) &&
                 ReadNumber(fields[f + 10], e.folderVolume) &&
                 ReadNumber(fields[f + 11], e.folderIndex);
            e.mark = fields[f + 9];
            e.absoluteFolder = fields[f + 12];
        }
        if (!ok) {
            return false;
        }
        entries.push_back(std::move(e));
    }
    return true;
}

// `found` must match `entries` index by index. The set is finished only if every destination
// already has its new file; a single one without it makes the whole set be undone, so that old and
// new results do not stay mixed.
std::vector<RecoveryStep> PlanRecovery(const std::vector<RecordEntry>& entries,
                                       const std::vector<EntryFound>& found) {
    bool complete = true;
    for (const EntryFound& f : found) {
        complete = complete && f.destinationIsNew;
    }
    std::vector<RecoveryStep> steps;
    for (std::size_t i = 0; i < found.size(); ++i) {
        const EntryFound& f = found[i];
        if (f.temporaryIsNew) {
            steps.push_back({i, RecoveryAction::kRemoveTemporary});
        }
        if (f.destinationInDoubt) {
            // Neither finished nor undone here: its backup, where one
            // stands, stays beside it.
            steps.push_back({i, RecoveryAction::kKeepInDoubt});
        } else if (complete || (f.backupExists && f.backupIsDestination)) {
            if (f.backupExists) {
                steps.push_back({i, RecoveryAction::kRemoveBackup});
            }
        } else if (f.backupExists) {
            // A destination that is neither gone nor the set's new file holds something else,
            // which a rename would destroy, so the backup is kept beside it.
            steps.push_back({i, !f.destinationExists || f.destinationIsNew
                                    ? RecoveryAction::kRestoreBackup
                                    : RecoveryAction::kKeepBackup});
        } else if (entries[i].backup.empty() && f.destinationIsNew) {
            steps.push_back({i, RecoveryAction::kRemoveNew});
        }
    }
    return steps;
}

}  // namespace tavlo
