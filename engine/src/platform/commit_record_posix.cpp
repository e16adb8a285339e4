/*
 * Puts a commit record safely on the disk and, in a later run, brings the interrupted set that it
 * describes to a clean end. RecoverRecord reads the record, takes the locks its caller does not
 * hold, looks at each name, carries out what PlanRecovery decides, flushes the folders and removes
 * the record last. It is called with the locks of a commit in progress or by RecoverDestinations,
 * which goes through a list of destinations without writing new files.
 */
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

// Compares device and inode, which a rename within the folder keeps, and not the contents.
bool Is(const Looked& l, std::uint64_t volume, std::uint64_t index) {
    return l.exists && l.st.st_dev == volume && l.st.st_ino == index;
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
    // O_EXCL makes the call fail rather than overwrite a record that is already there.
    const int fd =
        ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = Reason(errno);
        return false;
    }
    std::size_t done = 0;
    bool ok = true;
    // One write may take just part of the text, so the rest is sent from `done` on.
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n > 0;
        done += ok ? static_cast<std::size_t>(n) : 0;
    }
    // The record must be on the disk, under its name, before the first move.
    ok = ok && ::fsync(fd) == 0;
    const int failure = errno;
    ::close(fd);
    // Flushing the file saves its contents; its name is an entry of the folder, which needs a
    // flush of its own.
    ok = ok && ::fsync(folder) == 0;
    if (!ok) {
        error = Reason(errno != 0 ? errno : failure);
        ::unlinkat(folder, name.c_str(), 0);
    }
    return ok;
}

// True means that the record was this user's and has been dealt with, even if some names ended up
// in `left`. False leaves the record in place: it is not this user's, a folder could not be
// opened, or a lock could not be taken. All of these are found out before the first file is moved.
bool RecoverRecord(int folder, const std::string& shownFolder, const std::string& record,
                   HeldLock held, const void* context, std::vector<std::string>& left) {
    std::string text;
    std::vector<RecordEntry> entries;
    bool ours = false;
    const bool read = ReadOwnRecord(folder, record, ours, text);
    if (!ours) {
        return false;
    }
    if (!read || !ParseRecord(text, entries)) {
        // A record cut short means that the run ended before its first move.
        RemoveOrName(folder, shownFolder, record, left);
        return true;
    }
    const std::size_t n = entries.size();
    // Declared before `locks` and so destroyed after them: a lock's destructor unlinks its file in
    // the folder, which must still be open then.
    std::vector<std::unique_ptr<OpenFolder>> folders;
    std::vector<std::unique_ptr<DestinationLock>> locks;
    for (const RecordEntry& e : entries) {
        folders.push_back(std::make_unique<OpenFolder>());
        folders.back()->fd = ::open(e.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st {};
        if (folders.back()->fd < 0 || ::fstat(folders.back()->fd, &st) != 0) {
            return false;
        }
        // The limit comes from the folder itself, so that the lock name is cut just as the run
        // that wrote the record cut it.
        const std::string lock = LockName(e.name, NameLimit(folders.back()->fd));
        if (!held(context, st.st_dev, st.st_ino, lock)) {
            locks.push_back(std::make_unique<DestinationLock>(folders.back()->fd, lock));
            bool busy = false;
            std::string error;
            // Does not wait, because other locks are already held here and not in sorted order;
            // waiting could leave two runs blocked on each other.
            if (!locks.back()->take(false, busy, error, left)) {
                locks.pop_back();
                return false;  // a live run holds it: the record waits for later
            }
        }
    }
    // Every name is looked at before any is changed, since one destination without its new file
    // turns the whole set from finished to undone.
    std::vector<EntryFound> found(n);
    for (std::size_t i = 0; i < n; ++i) {
        const RecordEntry& e = entries[i];
        const int fd = folders[i]->fd;
        const Looked destination = Look(fd, e.name);
        const Looked backup = Look(fd, e.backup);
        found[i].destinationExists = destination.exists;
        found[i].destinationIsNew = Is(destination, e.volume, e.index);
        found[i].backupExists = backup.exists;
        found[i].backupIsDestination = destination.exists && backup.exists &&
                                       destination.st.st_dev == backup.st.st_dev &&
                                       destination.st.st_ino == backup.st.st_ino;
        // Where both names are equal the new file stands at its destination; without the first
        // test it would be taken for a leftover and deleted.
        found[i].temporaryIsNew =
            e.temporary != e.name && Is(Look(fd, e.temporary), e.volume, e.index);
    }
    for (const RecoveryStep& step : PlanRecovery(entries, found)) {
        const RecordEntry& e = entries[step.entry];
        const int fd = folders[step.entry]->fd;
        switch (step.action) {
            case RecoveryAction::kRemoveTemporary:
                RemoveOrName(fd, e.folder, e.temporary, left);
                break;
            case RecoveryAction::kRemoveBackup:
                RemoveOrName(fd, e.folder, e.backup, left);
                break;
            case RecoveryAction::kRestoreBackup:
                // One rename both removes the new file, if it is there, and brings the earlier one
                // back, so a crash cannot fall between the two.
                if (::renameat(fd, e.backup.c_str(), fd, e.name.c_str()) != 0) {
                    left.push_back(ShownName(e.folder, e.backup) + " (" + Reason(errno) + ")");
                }
                break;
            case RecoveryAction::kRemoveNew:
                RemoveOrName(fd, e.folder, e.name, left);
                break;
            case RecoveryAction::kKeepBackup:
                left.push_back(ShownName(e.folder, e.backup) +
                               " (the destination holds a newer file)");
                break;
        }
    }
    // The folders are flushed before the record goes. After a power failure in between, the record
    // is still there and the recovery runs again.
    for (const auto& f : folders) {
        ::fsync(f->fd);
    }
    RemoveOrName(folder, shownFolder, record, left);
    return true;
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

// Stops at the first destination that cannot be followed or locked; those before it stay
// recovered. `recovered` counts records and not destinations, so a set of three files with one
// record adds one.
bool RecoverDestinations(const std::vector<std::string>& destinations, std::size_t& recovered,
                         std::vector<std::string>& left, std::string& error) {
    using namespace posix;
    recovered = 0;
    for (const std::string& destination : destinations) {
        // The destination is followed as a run follows it, under the
        // shared-folder rules.
        WalkedDestination walked;
        if (!WalkDestination(destination, walked, error)) {
            return false;
        }
        if (walked.descriptor >= 0 || walked.namesNoPath) {
            continue;  // written where it stands, never through a record
        }
        OpenFolder folder;
        const std::string folderName = walked.folderName;
        const std::string name = walked.name;
        // The descriptor passes to `folder`, which closes it at the end of this round.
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
        // Just this destination's lock is held here; RecoverRecord takes those of the other
        // entries itself.
        held.keys.emplace_back(st.st_dev, st.st_ino, LockName(name, limit));
        // Declared after `folder`, so that it is released while the folder is still open.
        DestinationLock lock(folder.fd, std::get<2>(held.keys.back()));
        bool busy = false;
        if (!lock.take(true, busy, error, left)) {
            return false;
        }
        const HoldSignals hold;
        // Looked up again, because another run may have finished the recovery while this one
        // waited for the lock.
        if (Look(folder.fd, record).exists &&
            RecoverRecord(folder.fd, folderName, record, &HeldBySet, &held, left)) {
            ++recovered;
        }
        std::string reason;
        // Released by hand so that a lock file that will not go can be named; the destructor would
        // drop the reason.
        if (!lock.release(reason)) {
            left.push_back(ShownName(folderName, std::get<2>(held.keys.back())) + " (" + reason +
                           ")");
        }
    }
    return true;
}

}  // namespace tavlo::platform
