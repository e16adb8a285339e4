#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/commit_record.h"
#include "platform/destination_walk.h"
#include "platform/file_system.h"
#include "platform/posix_files.h"

namespace tavlo::platform {

namespace posix {

namespace {

// Reads a record that this user wrote: a record of another user's run, or
// anything else under its name, is never acted on (`ours` false).
bool ReadOwnRecord(int folder, const std::string& name, bool& ours, std::string& text) {
    ours = false;
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    constexpr off_t kLimit = 1 << 20;
    // A link count of one refuses a file that also has a name elsewhere, and the limit of 1048576
    // bytes bounds what is read into memory.
    ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
           st.st_nlink == 1 && st.st_size < kLimit;
    bool ok = ours;
    char block[4096];
    while (ok) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n >= 0;
        if (n <= 0) {
            break;
        }
        text.append(block, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ok;
}

// The result of one look at a name; `st` has meaning when `exists` is true.
struct Looked {
    bool exists = false;
    struct stat st {};
};

// An empty name, as in an entry without a backup, counts as missing. Links are not followed, so a
// link is never taken for the file it leads to.
Looked Look(int folder, const std::string& name) {
    Looked l;
    l.exists = !name.empty() && ::fstatat(folder, name.c_str(), &l.st, AT_SYMLINK_NOFOLLOW) == 0;
    return l;
}

enum class Recognised { kNo, kYes, kInDoubt };

// Whether `name` holds the set's new file of `e`: its identity alone could
// belong to a file made after the run's file was removed, so its size, time
// and mark must agree as well.
Recognised Recognise(int folder, const std::string& name, const Looked& l, const RecordEntry& e) {
    if (!l.exists || l.st.st_dev != e.volume || l.st.st_ino != e.index) {
        return Recognised::kNo;
    }
    if (!e.detailed) {
        return Recognised::kYes;
    }
    if (!S_ISREG(l.st.st_mode) || static_cast<std::uint64_t>(l.st.st_size) != e.size ||
        static_cast<std::uint64_t>(l.st.st_mtim.tv_sec) != e.modifiedSeconds ||
        static_cast<std::uint64_t>(l.st.st_mtim.tv_nsec) != e.modifiedNanoseconds) {
        return Recognised::kNo;
    }
    if (e.mark.empty()) {
        return Recognised::kYes;
    }
    switch (ReadCommitMark(folder, name, l.st, e.mark)) {
        case MarkFound::kSame:
            return Recognised::kYes;
        case MarkFound::kOther:
            return Recognised::kNo;
        case MarkFound::kUnreadable:
            break;
    }
    return Recognised::kInDoubt;
}

// A name that is already gone is no failure, so a recovery that was itself cut off can be repeated
// without complaints about what it had done.
void RemoveOrName(int folder, const std::string& shownFolder, const std::string& name,
                  std::vector<std::string>& left) {
    if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
        left.push_back(ShownName(shownFolder, name) + " (" + Reason(errno) + ")");
    }
}

// Closes its descriptor at the end of its life. Copying is ruled out, because two owners would
// close the same number twice.
struct OpenFolder {
    int fd = -1;
    OpenFolder() = default;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    ~OpenFolder() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

}  // namespace

// Follows the pattern of LockName with another suffix: "a.txt" gives ".a.txt.tavlo-commit". A
// later run derives the same name to find the record.
std::string RecordName(const std::string& base, std::size_t limit) {
    const std::string plain = "." + base + ".tavlo-commit";
    return plain.size() <= limit ? plain : HelperName(base, "commit-", NameTag(base), limit);
}

bool WriteRecord(int folder, const std::string& name, const std::vector<RecordEntry>& entries,
                 std::string& error) {
    const std::string text = FormatRecord(entries);
    const int fd =
        ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = Reason(errno);
        return false;
    }
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n > 0;
        done += ok ? static_cast<std::size_t>(n) : 0;
    }
    // The record must be on the disk before the first move; the caller
    // flushes its folder.
    ok = ok && ::fsync(fd) == 0;
    const int failure = errno;
    ::close(fd);
    if (!ok) {
        error = Reason(errno != 0 ? errno : failure);
        ::unlinkat(folder, name.c_str(), 0);
    }
    return ok;
}

namespace {

// Opens the folder of entry `e` from the record's folder: by the relative
// name first, which survives a move of the whole tree, then by the full one;
// a folder of another identity is not the set's.
int OpenEntryFolder(int recordFolder, const RecordEntry& e) {
    for (const std::string* name : {&e.folder, &e.absoluteFolder}) {
        if (name->empty()) {
            continue;
        }
        const int fd = ::openat(recordFolder, name->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 &&
            (!e.detailed || (st.st_dev == e.folderVolume && st.st_ino == e.folderIndex))) {
            return fd;
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }
    return -1;
}

// Whether the copy `name` in `folder` is a record of the same set as
// `entries`: the same destinations holding the same new files.
bool CopyOfSet(int folder, const std::string& name, const std::vector<RecordEntry>& entries) {
    bool ours = false;
    std::string text;
    std::vector<RecordEntry> other;
    if (!ReadOwnRecord(folder, name, ours, text) || !ours || !ParseRecord(text, other) ||
        other.size() != entries.size()) {
        return false;
    }
    for (std::size_t i = 0; i < other.size(); ++i) {
        if (other[i].name != entries[i].name || other[i].volume != entries[i].volume ||
            other[i].index != entries[i].index || other[i].mark != entries[i].mark) {
            return false;
        }
    }
    return true;
}

}  // namespace

RecordFate RecoverRecord(int folder, const std::string& shownFolder, const std::string& record,
                         HeldLock held, const void* context, RecoveryNotes& notes,
                         std::string& why) {
    std::string text;
    std::vector<RecordEntry> entries;
    bool ours = false;
    const bool read = ReadOwnRecord(folder, record, ours, text);
    if (!ours) {
        why = "another user's file, or not a record";
        return RecordFate::kNotOurs;
    }
    if (!read || !ParseRecord(text, entries)) {
        // A record cut short means that the run ended before its first move.
        RemoveOrName(folder, shownFolder, record, notes.left);
        return RecordFate::kMended;
    }
    const std::size_t n = entries.size();
    std::vector<std::unique_ptr<OpenFolder>> folders;
    std::vector<std::string> shown;
    std::vector<std::unique_ptr<DestinationLock>> locks;
    for (const RecordEntry& e : entries) {
        folders.push_back(std::make_unique<OpenFolder>());
        folders.back()->fd = OpenEntryFolder(folder, e);
        struct stat st {};
        if (folders.back()->fd < 0 || ::fstat(folders.back()->fd, &st) != 0) {
            why = "the folder of " + e.name + " is no longer where it names it";
            return RecordFate::kUnusable;
        }
        // A record of the first form names its folders by their full paths.
        shown.push_back(e.folder == "." ? shownFolder
                        : !e.folder.empty() && e.folder[0] == '/'
                            ? e.folder
                            : ShownName(shownFolder, e.folder));
        const std::string lock = LockName(e.name, NameLimit(folders.back()->fd));
        if (!held(context, st.st_dev, st.st_ino, lock)) {
            locks.push_back(std::make_unique<DestinationLock>(folders.back()->fd, lock));
            bool busy = false;
            std::string error;
            if (!locks.back()->take(false, busy, error, notes.left)) {
                locks.pop_back();
                why = "another run holds " + e.name;
                return RecordFate::kBusy;
            }
        }
    }
    std::vector<EntryFound> found(n);
    for (std::size_t i = 0; i < n; ++i) {
        const RecordEntry& e = entries[i];
        const int fd = folders[i]->fd;
        const Looked destination = Look(fd, e.name);
        const Looked backup = Look(fd, e.backup);
        const Recognised isNew = Recognise(fd, e.name, destination, e);
        found[i].destinationExists = destination.exists;
        found[i].destinationIsNew = isNew == Recognised::kYes;
        found[i].destinationInDoubt = isNew == Recognised::kInDoubt;
        found[i].backupExists = backup.exists;
        found[i].backupIsDestination = destination.exists && backup.exists &&
                                       destination.st.st_dev == backup.st.st_dev &&
                                       destination.st.st_ino == backup.st.st_ino;
        found[i].temporaryIsNew =
            e.temporary != e.name &&
            Recognise(fd, e.temporary, Look(fd, e.temporary), e) == Recognised::kYes;
    }
    // The record outlives every backup that it names, so that what could
    // not be put back now can be later.
    bool backupStays = false;
    for (const RecoveryStep& step : PlanRecovery(entries, found)) {
        const RecordEntry& e = entries[step.entry];
        const int fd = folders[step.entry]->fd;
        const std::string& where = shown[step.entry];
        const std::size_t before = notes.left.size();
        switch (step.action) {
            case RecoveryAction::kRemoveTemporary:
                RemoveOrName(fd, where, e.temporary, notes.left);
                break;
            case RecoveryAction::kRemoveBackup:
                RemoveOrName(fd, where, e.backup, notes.left);
                backupStays = backupStays || notes.left.size() != before;
                break;
            case RecoveryAction::kRestoreBackup:
                if (::renameat(fd, e.backup.c_str(), fd, e.name.c_str()) != 0) {
                    notes.left.push_back(ShownName(where, e.backup) + " (" + Reason(errno) + ")");
                    backupStays = true;
                }
                break;
            case RecoveryAction::kRemoveNew:
                RemoveOrName(fd, where, e.name, notes.left);
                break;
            case RecoveryAction::kKeepBackup:
                notes.left.push_back(ShownName(where, e.backup) +
                                     " (the destination holds a newer file)");
                break;
            case RecoveryAction::kKeepInDoubt:
                notes.inDoubt.push_back(ShownName(where, e.name));
                break;
        }
    }
    // The undo or the finish is on the disk before the record goes.
    for (const auto& f : folders) {
        ::fsync(f->fd);
    }
    if (backupStays) {
        return RecordFate::kMended;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::string copy = RecordName(entries[i].name, NameLimit(folders[i]->fd));
        if (Look(folders[i]->fd, copy).exists && CopyOfSet(folders[i]->fd, copy, entries)) {
            RemoveOrName(folders[i]->fd, shown[i], copy, notes.left);
        }
    }
    RemoveOrName(folder, shownFolder, record, notes.left);
    return RecordFate::kMended;
}

}  // namespace posix

namespace {

// The locks that RecoverDestinations holds, in the form that HeldBySet searches.
struct HeldSet {
    std::vector<std::tuple<dev_t, ino_t, std::string>> keys;
};

// Answers for RecoverDestinations what PosixCommitOperations::Holds answers for a commit: whether
// the caller already has this lock.
bool HeldBySet(const void* context, dev_t volume, ino_t index, const std::string& lock) {
    const auto* set = static_cast<const HeldSet*>(context);
    for (const auto& [v, i, l] : set->keys) {
        if (v == volume && i == index && l == lock) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool RecoverDestinations(const std::vector<std::string>& destinations, RecoveryReport& report) {
    using namespace posix;
    report = {};
    RecoveryNotes notes;
    bool ok = true;
    for (const std::string& destination : destinations) {
        // The destination is followed as a run follows it, under the
        // shared-folder rules.
        WalkedDestination walked;
        if (!WalkDestination(destination, walked, report.error)) {
            ok = false;
            break;
        }
        if (walked.descriptor >= 0 || walked.namesNoPath) {
            continue;  // written where it stands, never through a record
        }
        OpenFolder folder;
        const std::string folderName = walked.folderName;
        const std::string name = walked.name;
        folder.fd = walked.releaseFolder();
        const struct stat& st = walked.folderStatus;
        const std::size_t limit = NameLimit(folder.fd);
        const std::string record = RecordName(name, limit);
        // A lock file alone is left by a run killed before or after its
        // moves; taking and releasing the lock removes it.
        if (!Look(folder.fd, record).exists && !Look(folder.fd, LockName(name, limit)).exists) {
            continue;
        }
        HeldSet held;
        held.keys.emplace_back(st.st_dev, st.st_ino, LockName(name, limit));
        DestinationLock lock(folder.fd, std::get<2>(held.keys.back()));
        bool busy = false;
        if (!lock.take(true, busy, report.error, notes.left)) {
            ok = false;
            break;
        }
        const HoldSignals hold;
        if (Look(folder.fd, record).exists) {
            std::string why;
            const RecordFate fate =
                RecoverRecord(folder.fd, folderName, record, &HeldBySet, &held, notes, why);
            if (fate == RecordFate::kMended) {
                ++report.recovered;
            } else {
                // A record left as it is would block its names for ever
                // without a word.
                report.record = ShownName(folderName, record);
                report.error = why;
                ok = false;
            }
        }
        std::string reason;
        if (!lock.release(reason)) {
            notes.left.push_back(ShownName(folderName, std::get<2>(held.keys.back())) + " (" +
                                 reason + ")");
        }
        if (!ok) {
            break;
        }
    }
    report.left = std::move(notes.left);
    report.inDoubt = std::move(notes.inDoubt);
    return ok;
}

}  // namespace tavlo::platform
