/*
 * Carries out the POSIX file steps for replacing a set of results, working on names relative to
 * open folders. A DestinationLock keeps other runs away by holding flock on a file beside the
 * destination, and PosixCommitOperations keeps its state by destination index. Later steps use
 * what earlier ones stored: inspect() picks the helper names, writeRecord() puts them on the disk,
 * and the moves, restore() and removeBackup() act on them. The order therefore has to be locks,
 * recover(), inspect(), writeRecord(), the moves, and last the removal of backups, record and
 * locks.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <tuple>

#include "platform/commit_operations.h"
#include "platform/file_system.h"
#include "platform/linux_calls.h"
#include "platform/posix_files.h"
#include "platform/sticky_folder_rules.h"

namespace tavlo::platform {

namespace posix {

namespace {

std::string NotRegular(const std::string& name) {
    return "the lock file " + name + " beside it is not a regular file";
}

// Opens the lock file of a destination. Anyone may plant that name in a
// shared folder, so it is opened without following a link and without
// waiting for a FIFO's other end, and whatever is not a regular file there is
// refused, as is another user's lock that the shared-folder rules do not
// trust. `created` tells whether this call made it; -1 with errno ENOENT and
// no `error` means that the file went between two looks.
int OpenLockFile(int folder, const std::string& name, bool& created, std::string& error) {
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    created = true;
    // The exclusive create comes first so that `created` is exact: take() removes the file after a
    // failed lock only where this call made it. Read access is enough, because flock does not ask
    // for write access.
    int fd = ::openat(folder, name.c_str(), kFlags | O_CREAT | O_EXCL, 0644);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = ::openat(folder, name.c_str(), kFlags);
    }
    if (fd < 0) {
        const int failure = errno;
        struct stat there {};
        if (failure != ENOENT) {
            // A link at that name fails with ELOOP, which would tell a user little, so a second
            // look by name finds out whether the entry is something other than a regular file.
            error = ::fstatat(folder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                            !S_ISREG(there.st_mode)
                        ? NotRegular(name)
                        : Reason(failure);
        }
        // The look above may have changed errno, and take() reads it to tell a vanished file
        // (ENOENT) from a real failure.
        errno = failure;
        return -1;
    }
    struct stat held {};
    struct stat shared {};
    // The descriptor is examined and not the name, so the answer is about the very file that would
    // be locked, even if the name has changed hands since the open.
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
        error = NotRegular(name);
    } else if (::fstat(folder, &shared) != 0 || !IsTrustedEntry(shared, held)) {
        // Another user's lock in a shared folder could be held forever.
        error = "the lock file " + name + " beside it belongs to another user of a shared folder";
    } else {
        return fd;
    }
    ::close(fd);
    // A refusal leaves no old ENOENT behind that take() could read as a reason to try again.
    errno = 0;
    return -1;
}

// Takes the lock of `fd`, waiting where `wait` says so; `waiting` is told
// once when another run has held it for a second.
int Flock(int fd, bool wait, const std::function<void()>& waiting) {
    using Clock = std::chrono::steady_clock;
    // Polls every 10 ms for the first second, about 100 tries, so that a short wait passes without
    // a message. After that it reports once and sleeps in the kernel until the lock is free.
    const Clock::time_point tell = Clock::now() + std::chrono::seconds(1);
    int locked = 0;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 &&
           (errno == EINTR || (wait && errno == EWOULDBLOCK && Clock::now() < tell))) {
        // After EINTR errno is not EWOULDBLOCK, so the next try follows at once without a pause.
        if (errno == EWOULDBLOCK) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Without `wait` a busy lock comes back here after the first try, with errno still
    // EWOULDBLOCK, from which take() sets `busy`.
    if (locked == 0 || !wait || errno != EWOULDBLOCK) {
        return locked;
    }
    if (waiting) {
        waiting();
    }
    // A signal handler can interrupt the blocking call without the lock having been refused, so
    // EINTR only means asking again.
    while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    return locked;
}

}  // namespace

// A lock still held when the object goes is released here; after an earlier release() fd_ is -1
// and this does nothing.
DestinationLock::~DestinationLock() {
    std::string ignored;
    release(ignored);
}

// Opens and locks the file, then checks that the name still leads to it, and starts over if not.
// On success fd_ stays open, since closing it would give up the lock; on failure fd_ is -1 and
// `error` holds the reason.
bool DestinationLock::take(bool wait, bool& busy, std::string& error,
                           std::vector<std::string>& left, const std::function<void()>& waiting) {
    busy = false;
    std::function<void()> tell = waiting;
    for (;;) {
        bool created = false;
        std::string refused;
        fd_ = OpenLockFile(folder_, name_, created, refused);
        if (fd_ < 0) {
            if (refused.empty() && errno == ENOENT) {
                continue;  // removed by its holder between the two opens
            }
            error = refused.empty() ? Reason(errno) : refused;
            return false;
        }
        const int locked = Flock(fd_, wait, tell);
        // Saved now because the calls below overwrite errno, and both `busy` and the message
        // depend on the reason flock gave.
        const int failure = errno;
        tell = nullptr;  // said once is enough
        struct stat held {};
        struct stat named {};
        // A holder unlinks its file before letting go, so a waiter may win the lock of a file that
        // has no name any more. Another run could then create and lock a new file under the same
        // name, and both would believe they hold it. Equal device and inode numbers show that the
        // locked file is still the named one.
        if (locked == 0 && ::fstat(fd_, &held) == 0 &&
            ::fstatat(folder_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            slot_ = Register(folder_, name_);
            return true;
        }
        // Only a file that this call created is removed after a failure; one that was there before
        // may be the lock of another run.
        if (locked != 0 && created && ::unlinkat(folder_, name_.c_str(), 0) != 0) {
            left.push_back(name_ + " (" + Reason(errno) + ")");
        }
        ::close(fd_);
        fd_ = -1;
        if (locked != 0) {
            busy = failure == EWOULDBLOCK;
            error = Reason(failure);
            return false;
        }
    }
}

// Calling it without a held lock is allowed and counts as success. The return value tells only
// whether the name was removed; the lock itself is given up either way.
bool DestinationLock::release(std::string& error) {
    if (fd_ < 0) {
        return true;
    }
    // The name goes while the lock is still held. In the other order another run could lock the
    // file in between, and this call would then remove the name of a lock in use.
    const bool removed = ::unlinkat(folder_, name_.c_str(), 0) == 0;
    if (!removed) {
        error = Reason(errno);
    }
    Unregister(slot_);
    ::close(fd_);
    fd_ = -1;
    return removed;
}

// The plain form adds 12 bytes to the name: "tree.nwk" becomes ".tree.nwk.tavlo-lock", 20 bytes.
// With a limit of 255 a base of 243 bytes still fits, and one of 244 takes the cut form. The
// result must depend on nothing but its arguments, or two runs would lock different files for one
// destination.
std::string LockName(const std::string& base, std::size_t limit) {
    const std::string plain = "." + base + ".tavlo-lock";
    // A cut name gets a tag of the whole name, so that two long names that
    // share their beginning still have locks of their own.
    return plain.size() <= limit ? plain : HelperName(base, "lock-", NameTag(base), limit);
}

}  // namespace posix

using namespace posix;

namespace {

// Names a lock by the device and inode of its folder rather than by a path, so two spellings of
// one folder give equal keys.
struct LockKey {
    dev_t volume = 0;
    ino_t folder = 0;
    std::string lock;
    bool operator==(const LockKey& o) const {
        return volume == o.volume && folder == o.folder && lock == o.lock;
    }
    // Every run sorts its locks by this order. Two runs that share destinations then ask for them
    // in the same sequence, and neither can hold one lock while it waits for a lock the other has.
    bool operator<(const LockKey& o) const {
        return std::tie(volume, folder, lock) < std::tie(o.volume, o.folder, o.lock);
    }
};

class PosixCommitOperations final : public CommitOperations {
public:
    // The sizes are taken from s_, not from `states`, which has been moved from by then. This
    // relies on s_ being declared before the other vectors, as members are initialized in the
    // order of their declaration.
    PosixCommitOperations(std::vector<PendingOutput::State*> states,
                          std::function<void(std::size_t)> waiting)
        : s_(std::move(states)),
          waiting_(std::move(waiting)),
          keys_(s_.size()),
          locks_(s_.size()),
          backup_(s_.size()),
          linked_(s_.size()),
          records_(s_.size()) {
        for (std::size_t i = 0; i < s_.size(); ++i) {
            struct stat folder {};
            if (::fstat(s_[i]->folder, &folder) == 0) {
                keys_[i] = {folder.st_dev, folder.st_ino, LockName(s_[i]->name, s_[i]->nameLimit)};
            }
            records_[i] = RecordName(s_[i]->name, s_[i]->nameLimit);
        }
    }

    [[nodiscard]] std::size_t count() const override { return s_.size(); }
    [[nodiscard]] std::string destinationName(std::size_t i) const override {
        return ShownName(s_[i]->folderName, s_[i]->name);
    }
    [[nodiscard]] std::string backupName(std::size_t i) const override {
        return ShownName(s_[i]->folderName, backup_[i]);
    }
    [[nodiscard]] std::string lockName(std::size_t i) const override {
        return ShownName(s_[i]->folderName, keys_[i].lock);
    }
    [[nodiscard]] std::string recordName() const override {
        return s_.empty() ? std::string()
                          : ShownName(s_[recordShown_]->folderName, records_[recordShown_]);
    }

    // Sorts the indexes by key and drops those with an equal key. If destinations 0 and 2 share a
    // lock, only 0 is returned, because the stable sort keeps the lower index first; locking both
    // would make the run wait for itself.
    [[nodiscard]] std::vector<std::size_t> lockOrder() const override {
        std::vector<std::size_t> order(s_.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        std::stable_sort(order.begin(), order.end(),
                         [this](std::size_t a, std::size_t b) { return keys_[a] < keys_[b]; });
        order.erase(
            std::unique(order.begin(), order.end(),
                        [this](std::size_t a, std::size_t b) { return keys_[a] == keys_[b]; }),
            order.end());
        return order;
    }

    // Index i should come from lockOrder(), so that a shared lock is taken once. The object is
    // kept in locks_ only when the lock was taken, which lets unlock() treat an empty slot as
    // nothing to do.
    bool lock(std::size_t i, std::string& error, std::vector<std::string>& left) override {
        locks_[i] = std::make_unique<DestinationLock>(s_[i]->folder, keys_[i].lock);
        bool busy = false;
        std::vector<std::string> names;
        const bool taken = locks_[i]->take(true, busy, error, names, [this, i] {
            if (waiting_) {
                waiting_(i);
            }
        });
        // take() knows only bare names, so the folder is added here for the message.
        for (const std::string& name : names) {
            left.push_back(ShownName(s_[i]->folderName, name));
        }
        if (!taken) {
            locks_[i].reset();
        }
        return taken;
    }

    // The reset comes after release(), so the destructor finds no open descriptor and the reason
    // for a failed removal reaches `error`.
    bool unlock(std::size_t i, std::string& error) override {
        const bool removed = locks_[i] == nullptr || locks_[i]->release(error);
        locks_[i].reset();
        return removed;
    }

    // Looks for a record copy beside each destination and hands it to RecoverRecord, stopping at
    // the first one that cannot be acted on. Call it before inspect(), since recovery may change
    // what stands at a destination.
    bool recover(RecoveryReport& report) override {
        // The locks are held: from here on the set is completed before a
        // signal may end the process.
        hold_.emplace();
        RecoveryNotes notes;
        bool ok = true;
        for (std::size_t i = 0; i < s_.size() && ok; ++i) {
            const PendingOutput::State& s = *s_[i];
            struct stat st {};
            if (::fstatat(s.folder, records_[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                continue;
            }
            std::string why;
            // Holds answers from keys_ alone and does not look at locks_, so its answer is right
            // only when lock() has succeeded for all of lockOrder().
            const RecordFate fate =
                RecoverRecord(s.folder, s.folderName, records_[i], &Holds, this, notes, why);
            if (fate == RecordFate::kNotOurs || fate == RecordFate::kUnusable) {
                report.record = ShownName(s.folderName, records_[i]);
                report.error = why;
                ok = false;
            }
        }
        // Handed over after a failure too, so that the notes from records handled before it are
        // not lost.
        report.left = std::move(notes.left);
        report.inDoubt = std::move(notes.inDoubt);
        return ok;
    }

    // backup_[i] stays empty where no earlier file stands. The record carries that on, and
    // PlanRecovery() reads an empty backup as leave to remove the new file when it undoes the set.
    // A link at the destination is judged itself, not its target, as a rename would replace the
    // link.
    bool inspect(std::size_t i, bool& exists, std::string& error) override {
        const PendingOutput::State& s = *s_[i];
        exists = false;
        struct stat st {};
        if (::fstatat(s.folder, s.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                error = Reason(errno);
                return false;
            }
        } else {
            struct stat folder {};
            if (S_ISDIR(st.st_mode)) {
                error = Reason(EISDIR);
                return false;
            }
            // For example, user 1000 may not replace a file of user 1001 in a folder of root with
            // mode 1777, but could if user 1000 owned the folder.
            if (::fstat(s.folder, &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 &&
                ::geteuid() != 0 && st.st_uid != ::geteuid() && folder.st_uid != ::geteuid()) {
                // In a shared folder only the owner of a file may replace it,
                // and a backup link made here could not be removed again.
                error = Reason(EPERM);
                return false;
            }
            exists = true;
            backup_[i] = HelperName(s.name, "old-", RandomTail(), s.nameLimit);
        }
        // The name is chosen before the file has it, because writeRecord() must be able to list it
        // for a later run to find.
        if (s.unnamed) {
            linked_[i] = HelperName(s.name, "", RandomTail(), s.nameLimit);
        }
        return true;
    }

    // Describes each new file through its open descriptor, then writes one copy of the whole
    // record beside each destination, so that a later run that meets any one of them learns of the
    // full set. A failure after the first copy removes the copies already written, as no move has
    // been made yet.
    bool writeRecord(std::string& error) override {
        const std::size_t n = s_.size();
        std::vector<RecordEntry> entries(n);
        bool oneFolder = true;
        for (std::size_t i = 0; i < n; ++i) {
            const PendingOutput::State& s = *s_[i];
            RecordEntry& e = entries[i];
            e.name = s.name;
            e.temporary = s.unnamed ? linked_[i] : s.temporary;
            e.backup = backup_[i];
            struct stat st {};
            // The descriptor also serves a new file that has no name yet; its device and inode
            // stay the same when it is named and moved.
            if (::fstat(s.file, &st) != 0) {
                error = Reason(errno);
                return false;
            }
            e.volume = st.st_dev;
            e.index = st.st_ino;
            e.size = static_cast<std::uint64_t>(st.st_size);
            e.modifiedSeconds = static_cast<std::uint64_t>(st.st_mtim.tv_sec);
            e.modifiedNanoseconds = static_cast<std::uint64_t>(st.st_mtim.tv_nsec);
            e.mark = s.mark;
            e.folderVolume = keys_[i].volume;
            e.folderIndex = keys_[i].folder;
            oneFolder = oneFolder && SameFolder(i, 0);
        }
        // Folders of their own are named by the way between their full
        // paths; a set in one folder needs neither, however deep it lies.
        if (!oneFolder) {
            for (std::size_t i = 0; i < n; ++i) {
                char* real = ::realpath(s_[i]->folderName.c_str(), nullptr);
                if (real == nullptr) {
                    recordShown_ = i;
                    error = Reason(errno);
                    return false;
                }
                entries[i].absoluteFolder = real;
                std::free(real);  // NOLINT(cppcoreguidelines-no-malloc): realpath's own block
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            struct stat st {};
            if (::fstatat(s_[i]->folder, records_[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                // Not a record of this user's runs, which recover() has mended.
                recordShown_ = i;
                error = "another file stands under that name";
                return dropCopies(false);
            }
            // Each copy gives the folders as seen from its own place. With destinations in /data/a
            // and /data/b, the copy in /data/a lists "." and "../b", and the copy in /data/b lists
            // "../a" and ".".
            for (std::size_t j = 0; j < n; ++j) {
                entries[j].folder = SameFolder(i, j) ? std::string(".")
                                                     : RelativeFolder(entries[i].absoluteFolder,
                                                                      entries[j].absoluteFolder);
            }
            if (!WriteRecord(s_[i]->folder, records_[i], entries, error)) {
                recordShown_ = i;
                return dropCopies(false);
            }
            // dropCopies() and removeRecord() touch only the copies noted here, so a file of
            // another origin that stopped the loop above stays where it is.
            written_.push_back(i);
        }
        // Every copy must be on the disk, under its name, before the first
        // move.
        std::string flushError;
        if (!flushFolders(flushError)) {
            error = flushError;
            return dropCopies(false);
        }
        return true;
    }

    // Call it once no backup is left, since the record is what leads a later run to them.
    bool removeRecord(std::string& error) override {
        bool ok = true;
        for (const std::size_t i : written_) {
            std::string reason;
            // Remove() stands before `ok` in the test so that it runs for each copy even after a
            // failure; `error` and the name shown belong to the first one that failed.
            if (!Remove(s_[i]->folder, records_[i], reason) && ok) {
                recordShown_ = i;
                error = reason;
                ok = false;
            }
        }
        written_.clear();
        // A mark left on a file that a record still names would let a
        // later recovery take it for this set's.
        for (std::size_t i = 0; i < s_.size() && ok; ++i) {
            if (!s_[i]->mark.empty()) {
                RemoveCommitMark(s_[i]->file);
            }
        }
        return ok;
    }

    // With a second name for the earlier file, the later rename replaces the destination in one
    // step and its name is never empty. Where only links are missing the call succeeds with
    // `linked` false, and the caller can use moveAside() instead.
    bool linkAside(std::size_t i, bool& linked, std::string& error) override {
        const PendingOutput::State& s = *s_[i];
        linked = ::linkat(s.folder, s.name.c_str(), s.folder, backup_[i].c_str(), 0) == 0;
        if (!linked && !OnlyLinksAreMissing(errno)) {
            error = Reason(errno);
            return false;
        }
        return true;
    }

    // From here until putInPlace() no file stands under the destination's name, a gap that
    // linkAside() does not have.
    bool moveAside(std::size_t i, std::string& error) override {
        const PendingOutput::State& s = *s_[i];
        if (RenameNoReplace(s.folder, s.name.c_str(), backup_[i].c_str()) != 0) {
            error = Reason(errno);
            return false;
        }
        return true;
    }

    // A link cannot replace an existing name, so an unnamed file first gets the helper name from
    // the record and is then renamed like any other. The rename swaps the destination in one step.
    bool putInPlace(std::size_t i, std::string& error) override {
        PendingOutput::State& s = *s_[i];
        const std::string& from = s.unnamed ? linked_[i] : s.temporary;
        if (s.unnamed && NameUnnamed(s.file, s.folder, from.c_str()) != 0) {
            error = Reason(errno);
            return false;
        }
        if (::renameat(s.folder, from.c_str(), s.folder, s.name.c_str()) != 0) {
            error = Reason(errno);
            if (s.unnamed) {
                ::unlinkat(s.folder, from.c_str(), 0);
            }
            return false;
        }
        // The rename used up the temporary name, so neither the state nor its registered slot may
        // stand for it any longer.
        s.temporary.clear();
        Unregister(s.temporarySlot);
        return true;
    }

    // A rename that fails leaves both names as they were.
    [[nodiscard]] bool earlierStands(std::size_t /*i*/) const override { return true; }

    // The rename replaces a new file that stands there. If both names still belong to the same
    // file, as right after linkAside(), rename succeeds and changes nothing, so the backup name
    // remains.
    bool restore(std::size_t i, std::string& error) override {
        const PendingOutput::State& s = *s_[i];
        if (::renameat(s.folder, backup_[i].c_str(), s.folder, s.name.c_str()) != 0) {
            error = Reason(errno);
            return false;
        }
        return true;
    }

    bool removeNew(std::size_t i, std::string& error) override {
        return Remove(s_[i]->folder, s_[i]->name, error);
    }

    bool removeBackup(std::size_t i, std::string& error) override {
        return Remove(s_[i]->folder, backup_[i], error);
    }

    // Flushes each folder once, however many destinations it has, and goes on after a failure so
    // that the others still reach the disk; the first reason is reported.
    bool flushFolders(std::string& error) override {
        std::vector<std::pair<dev_t, ino_t>> flushed;
        bool ok = true;
        for (std::size_t i = 0; i < s_.size(); ++i) {
            const std::pair<dev_t, ino_t> id{keys_[i].volume, keys_[i].folder};
            if (std::find(flushed.begin(), flushed.end(), id) != flushed.end()) {
                continue;
            }
            flushed.push_back(id);
            if (::fsync(s_[i]->folder) != 0 && ok) {
                error = Reason(errno);
                ok = false;
            }
        }
        return ok;
    }

private:
    static bool Remove(int folder, const std::string& name, std::string& error) {
        if (::unlinkat(folder, name.c_str(), 0) != 0) {
            error = Reason(errno);
            return false;
        }
        return true;
    }

    [[nodiscard]] bool SameFolder(std::size_t a, std::size_t b) const {
        return keys_[a].volume == keys_[b].volume && keys_[a].folder == keys_[b].folder;
    }

    // Removes the copies of a record that was never acted on.
    bool dropCopies(bool result) {
        for (const std::size_t i : written_) {
            ::unlinkat(s_[i]->folder, records_[i].c_str(), 0);
        }
        written_.clear();
        return result;
    }

    // A static function with a context pointer, so that RecoverRecord can ask about this set's
    // locks without knowing the class.
    static bool Holds(const void* context, dev_t volume, ino_t index, const std::string& lock) {
        const auto* self = static_cast<const PosixCommitOperations*>(context);
        const LockKey key{volume, index, lock};
        for (std::size_t i = 0; i < self->s_.size(); ++i) {
            if (self->keys_[i] == key) {
                return true;
            }
        }
        return false;
    }

    std::vector<PendingOutput::State*> s_;
    std::function<void(std::size_t)> waiting_;
    std::vector<LockKey> keys_;
    std::vector<std::unique_ptr<DestinationLock>> locks_;
    std::vector<std::string> backup_;
    std::vector<std::string> linked_;   // the name an unnamed new file gets first
    std::vector<std::string> records_;  // the copy of the record beside each destination
    std::vector<std::size_t> written_;  // the copies written
    std::size_t recordShown_ = 0;       // the copy that messages name
    // Empty until recover() fills it, and never reset here, so the hold lasts as long as this
    // object.
    std::optional<HoldSignals> hold_;
};

}  // namespace

// The returned object keeps pointers to the states of `outputs`, which must outlive it.
// Destination i is outputs[i], and `waiting` gets the same number.
std::unique_ptr<CommitOperations> CommitOperationsFor(
    const std::vector<PendingOutput*>& outputs,
    const std::function<void(std::size_t output)>& waiting) {
    std::vector<PendingOutput::State*> states;
    states.reserve(outputs.size());
    for (PendingOutput* output : outputs) {
        states.push_back(&output->state());
    }
    return std::make_unique<PosixCommitOperations>(std::move(states), waiting);
}

}  // namespace tavlo::platform
