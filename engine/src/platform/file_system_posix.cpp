#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <random>
#include <tuple>

#include "destination_walk.h"
#include "file_metadata.h"
#include "file_system.h"
#include "lock_file.h"
#include "sticky_folder_rules.h"

namespace tavlo::platform {

namespace {

std::string Reason(int error) { return std::strerror(error); }

// Names to remove when a signal ends the process.
//
// The handler may only make async-signal-safe calls, so the names live in
// fixed slots: a folder descriptor and a name in it, published by `state`.

constexpr int kSlots = 64;
struct CleanupSlot {
    std::atomic<int> state{0};  // 0 free, 1 being filled or emptied, 2 in use
    int folder = -1;
    char name[NAME_MAX + 1] = {};
};
CleanupSlot g_slots[kSlots];

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM};
constexpr int kSignalCount = sizeof(kFatalSignals) / sizeof(kFatalSignals[0]);

std::mutex g_guardMutex;
int g_guardUsers = 0;
struct sigaction g_previous[kSignalCount];
bool g_installed[kSignalCount] = {};
struct sigaction g_previousXfsz;
// While a set is being replaced, a signal waits for the set to be complete.
std::atomic<int> g_holding{0};
std::atomic<int> g_heldSignal{0};

void RemoveRegistered() {
    for (CleanupSlot& slot : g_slots) {
        if (slot.state.load() == 2) {
            ::unlinkat(slot.folder, slot.name, 0);
        }
    }
}

void EndOnSignal(int sig) {
    RemoveRegistered();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

extern "C" void OnFatalSignal(int sig) {
    if (g_holding.load() > 0) {
        g_heldSignal.store(sig);
        return;
    }
    EndOnSignal(sig);
}

int Register(int folder, const std::string& name) {
    if (name.size() > NAME_MAX) {
        return -1;
    }
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (g_slots[i].state.compare_exchange_strong(expected, 1)) {
            g_slots[i].folder = folder;
            std::memcpy(g_slots[i].name, name.c_str(), name.size() + 1);
            g_slots[i].state.store(2);
            return i;
        }
    }
    return -1;
}

void Unregister(int& slot) {
    if (slot >= 0) {
        g_slots[slot].state.store(1);
        g_slots[slot].state.store(0);
        slot = -1;
    }
}

// Installs the clean-up for as long as one output exists. Signals that the
// program already catches or ignores are left to it. A write past the file
// size limit then fails with "File too large" instead of ending the process.
void AcquireSignalGuard() {
    const std::lock_guard<std::mutex> lock(g_guardMutex);
    if (g_guardUsers++ > 0) {
        return;
    }
    struct sigaction ours {};
    ours.sa_handler = OnFatalSignal;
    sigemptyset(&ours.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) {
        g_installed[i] = false;
        if (::sigaction(kFatalSignals[i], nullptr, &g_previous[i]) == 0 &&
            (g_previous[i].sa_flags & SA_SIGINFO) == 0 && g_previous[i].sa_handler == SIG_DFL) {
            g_installed[i] = ::sigaction(kFatalSignals[i], &ours, nullptr) == 0;
        }
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &g_previousXfsz);
}

void ReleaseSignalGuard() {
    const std::lock_guard<std::mutex> lock(g_guardMutex);
    if (--g_guardUsers > 0) {
        return;
    }
    for (int i = 0; i < kSignalCount; ++i) {
        if (g_installed[i]) {
            ::sigaction(kFatalSignals[i], &g_previous[i], nullptr);
        }
    }
    ::sigaction(SIGXFSZ, &g_previousXfsz, nullptr);
}

class HoldSignals {
public:
    HoldSignals() { g_holding.fetch_add(1); }
    ~HoldSignals() {
        if (g_holding.fetch_sub(1) == 1) {
            const int sig = g_heldSignal.exchange(0);
            if (sig != 0) {
                EndOnSignal(sig);
            }
        }
    }
    HoldSignals(const HoldSignals&) = delete;
    HoldSignals& operator=(const HoldSignals&) = delete;
};

// Hidden names beside a destination: ".NAME.tavlo-KIND" and a random tail.
// A name long enough to push that past the folder's limit is cut, so that
// helper names fit wherever the destination's name fits.
std::string HelperName(const std::string& base, const std::string& kind, const std::string& tail,
                       std::size_t limit) {
    const std::string ending = ".tavlo-" + kind + tail;
    std::string name = "." + base;
    if (name.size() + ending.size() > limit) {
        std::size_t keep = limit > ending.size() + 1 ? limit - ending.size() : 1;
        // Never cut inside a UTF-8 character.
        while (keep > 1 && (static_cast<unsigned char>(name[keep]) & 0xC0U) == 0x80U) {
            --keep;
        }
        name.resize(keep);
    }
    return name + ending;
}

std::string RandomTail() {
    static constexpr char kHex[] = "0123456789abcdef";
    static thread_local std::mt19937 random{std::random_device{}()};
    std::string tail;
    std::uint32_t bits = random();
    for (int i = 0; i < 8; ++i, bits >>= 4U) {
        tail.push_back(kHex[bits & 15U]);
    }
    return tail;
}

std::size_t NameLimit(int folder) {
    const long limit = ::fpathconf(folder, _PC_NAME_MAX);
    return limit > 0 && limit <= NAME_MAX ? static_cast<std::size_t>(limit) : NAME_MAX;
}

// A stable short tag for a name.
std::string NameTag(const std::string& base) {
    std::uint64_t h = 14695981039346656037ULL;
    for (const char c : base) {
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string tag;
    for (int i = 0; i < 8; ++i, h >>= 4U) {
        tag.push_back(kHex[h & 15U]);
    }
    return tag;
}

mode_t NewFileMode() {
    // Linux shows the mask; elsewhere it can only be read by setting it.
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status) != nullptr) {
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        }
        std::fclose(status);
        if (found) {
            return 0666 & ~static_cast<mode_t>(mask);
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

bool OnlyLinksAreMissing(int error) {
    return error == EPERM || error == EXDEV || error == EMLINK || error == ENOTSUP ||
           error == EOPNOTSUPP || error == ENOSYS;
}

}  // namespace

FileIdentity IdentityOf(const std::string& path) {
    FileIdentity id;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        id.exists = true;
        id.volume = st.st_dev;
        id.index = st.st_ino;
    }
    return id;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool SameName(const std::string& a, const std::string& b) { return a == b; }

struct PendingOutput::State {
    bool through = false;
    int folder = -1;   // the destination's folder
    std::string name;  // the destination's name in it
    std::size_t nameLimit = NAME_MAX;
    int file = -1;          // the temporary file, kept open for fsync and linking
    bool unnamed = false;   // an O_TMPFILE file, which has no name until committed
    std::string temporary;  // the name of a named temporary file
    int temporarySlot = -1;
    bool finished = false;
    bool committed = false;
    bool replacesFile = false;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    ExtendedMetadata metadata;  // handed on from the file it replaces

    ~State() {
        if (!temporary.empty() && !committed) {
            ::unlinkat(folder, temporary.c_str(), 0);
        }
        Unregister(temporarySlot);
        if (file >= 0) {
            ::close(file);
        }
        if (folder >= 0) {
            ::close(folder);
        }
    }

    // The access control list and user attributes of the file to replace,
    // read from the very file that was looked at; a file that the run may
    // not read hands on only its mode and owner.
    bool readMetadata(const struct stat& replaced, std::string& error) {
        const int fd = ::openat(folder, name.c_str(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            return true;
        }
        struct stat opened {};
        const bool same = ::fstat(fd, &opened) == 0 && opened.st_dev == replaced.st_dev &&
                          opened.st_ino == replaced.st_ino;
        const bool read = !same || ReadExtendedMetadata(fd, metadata, error);
        ::close(fd);
        return read;
    }

    bool createTemporary(std::string& error) {
#ifdef O_TMPFILE
        // Linking needs /proc; without it the file could never get its name.
        if (::access("/proc/self/fd", X_OK) == 0) {
            file = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
            if (file >= 0) {
                unnamed = true;
                return true;
            }
        }
#endif
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string candidate = HelperName(name, "", RandomTail(), nameLimit);
            file = ::openat(folder, candidate.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (file >= 0) {
                temporary = std::move(candidate);
                temporarySlot = Register(folder, temporary);
                return true;
            }
            if (errno != EEXIST) {
                error = Reason(errno);
                return false;
            }
        }
        error = Reason(EEXIST);
        return false;
    }
};

PendingOutput::PendingOutput() : state_(std::make_unique<State>()) { AcquireSignalGuard(); }

PendingOutput::~PendingOutput() {
    state_.reset();
    ReleaseSignalGuard();
}

bool PendingOutput::writesThrough() const { return state_->through; }

std::FILE* PendingOutput::open(const std::string& destination, std::string& error) {
    State& s = *state_;
    // Links are followed one at a time from the folder each stands in, under
    // the shared-folder rules, and only the entry that was checked is used.
    WalkedDestination w;
    if (!WalkDestination(destination, w, error)) {
        return nullptr;
    }
    const struct stat& st = w.entry;
    if (w.descriptor >= 0) {
        s.through = true;
        s.file = ::fcntl(w.descriptor, F_DUPFD_CLOEXEC, 0);
    } else if (w.namesNoPath) {
        // The file is written where it stands.
        s.through = true;
        s.file = ::openat(w.folder, w.name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    } else if (w.exists && S_ISDIR(st.st_mode)) {
        error = Reason(EISDIR);
        return nullptr;
    } else if (w.exists && !IsTrustedEntry(w.folderStatus, st)) {
        error = UntrustedEntryReason(st);
        return nullptr;
    } else if (w.exists && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
        s.through = true;
        s.file = ::openat(w.folder, w.name.c_str(),
                          O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
        struct stat opened {};
        if (s.file >= 0 && (::fstat(s.file, &opened) != 0 || opened.st_dev != st.st_dev ||
                            opened.st_ino != st.st_ino)) {
            error = "replaced by another file while it was opened";
            return nullptr;
        }
    } else if (w.exists && !S_ISREG(st.st_mode)) {
        error = S_ISBLK(st.st_mode)    ? "a block device, which Tavlo does not write"
                : S_ISSOCK(st.st_mode) ? "a socket, which Tavlo does not write"
                                       : "not a regular file, FIFO or character device";
        return nullptr;
    } else {
        s.replacesFile = w.exists;
        s.owner = st.st_uid;
        s.group = st.st_gid;
        s.mode = w.exists ? (st.st_mode & 07777) : NewFileMode();
        s.name = w.name;
        s.folder = w.releaseFolder();
        s.nameLimit = NameLimit(s.folder);
        if (w.exists && !s.readMetadata(st, error)) {
            return nullptr;
        }
        if (!s.createTemporary(error)) {
            return nullptr;
        }
    }
    if (s.file < 0) {
        error = Reason(errno);
        return nullptr;
    }
    const int streamFd = ::fcntl(s.file, F_DUPFD_CLOEXEC, 0);
    std::FILE* stream = streamFd >= 0 ? ::fdopen(streamFd, "wb") : nullptr;
    if (stream == nullptr) {
        error = Reason(errno);
        if (streamFd >= 0) {
            ::close(streamFd);
        }
    }
    return stream;
}

bool PendingOutput::finish(std::string& error) {
    State& s = *state_;
    if (s.through) {
        return true;
    }
    if (s.replacesFile && (s.owner != ::geteuid() || s.group != ::getegid())) {
        // Root may keep both; a member of the file's group may keep the group;
        // otherwise the file has the owner and group of whoever ran.
        [[maybe_unused]] const bool kept = ::fchown(s.file, s.owner, s.group) == 0 ||
                                           ::fchown(s.file, static_cast<uid_t>(-1), s.group) == 0;
    }
    // A file system without modes, such as FAT, goes without.
    if (!SetModeWhereKept(s.file, s.mode, error)) {
        return false;
    }
    // After the mode, which would otherwise narrow the list's mask.
    if (!WriteExtendedMetadata(s.file, s.metadata, error)) {
        return false;
    }
    if (::fsync(s.file) != 0) {
        error = Reason(errno);
        return false;
    }
    s.finished = true;
    return true;
}

namespace {

// The lock of one destination (see lock_file.h), removed by its holder.
class DestinationLock {
public:
    DestinationLock(int folder, std::string name) : folder_(folder), name_(std::move(name)) {}
    DestinationLock(DestinationLock&& other) noexcept
        : folder_(other.folder_),
          name_(std::move(other.name_)),
          fd_(other.fd_),
          slot_(other.slot_) {
        other.fd_ = -1;
        other.slot_ = -1;
    }
    DestinationLock& operator=(DestinationLock&&) = delete;
    DestinationLock(const DestinationLock&) = delete;
    DestinationLock& operator=(const DestinationLock&) = delete;
    ~DestinationLock() {
        if (fd_ >= 0) {
            ::unlinkat(folder_, name_.c_str(), 0);
            Unregister(slot_);
            ::close(fd_);
        }
    }

    bool take(const std::function<void()>& waiting, std::string& error) {
        fd_ = TakeLockFile(folder_, name_, waiting, error);
        if (fd_ < 0) {
            return false;
        }
        slot_ = Register(folder_, name_);
        return true;
    }

private:
    int folder_;
    std::string name_;
    int fd_ = -1;
    int slot_ = -1;
};

std::string LockName(const PendingOutput::State& s) {
    const std::string plain = "." + s.name + ".tavlo-lock";
    // A cut name gets a tag of the whole name, so that two long names that
    // share their beginning still have locks of their own.
    return plain.size() <= s.nameLimit ? plain
                                       : HelperName(s.name, "lock-", NameTag(s.name), s.nameLimit);
}

// What the set did to one destination, so that it can be undone.
struct Step {
    PendingOutput::State* s = nullptr;
    std::string backup;  // the earlier file's second name, or empty
    bool moved = false;  // the earlier file was renamed to `backup`, not linked
    std::string linked;  // the temporary file's name while it is put in place
    bool replaced = false;
};

bool NewBackup(Step& step, bool move, int& error) {
    const PendingOutput::State& s = *step.s;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = HelperName(s.name, "old-", RandomTail(), s.nameLimit);
        int done =
            move ? ::renameat2(s.folder, s.name.c_str(), s.folder, name.c_str(), RENAME_NOREPLACE)
                 : ::linkat(s.folder, s.name.c_str(), s.folder, name.c_str(), 0);
        if (move && done != 0 && errno == EINVAL) {
            // A file system that cannot promise not to replace: the random
            // name is checked first instead.
            struct stat st {};
            done = ::fstatat(s.folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
                       ? (errno = EEXIST, -1)
                       : ::renameat(s.folder, s.name.c_str(), s.folder, name.c_str());
        }
        if (done == 0) {
            step.backup = std::move(name);
            step.moved = move;
            return true;
        }
        if (errno != EEXIST) {
            error = errno;
            return false;
        }
    }
    error = EEXIST;
    return false;
}

// Gives the temporary file its destination's name.
bool PutInPlace(Step& step, int& error) {
    PendingOutput::State& s = *step.s;
    std::string from = s.temporary;
    if (s.unnamed) {
        const std::string proc = "/proc/self/fd/" + std::to_string(s.file);
        for (int attempt = 0; from.empty() && attempt < 100; ++attempt) {
            std::string name = HelperName(s.name, "", RandomTail(), s.nameLimit);
            if (::linkat(AT_FDCWD, proc.c_str(), s.folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                from = std::move(name);
            } else if (errno != EEXIST) {
                error = errno;
                return false;
            }
        }
        step.linked = from;
    }
    if (::renameat(s.folder, from.c_str(), s.folder, s.name.c_str()) != 0) {
        error = errno;
        return false;
    }
    step.linked.clear();
    s.temporary.clear();
    Unregister(s.temporarySlot);
    step.replaced = true;
    return true;
}

// Puts back what stood at a destination before the set; true when it did.
bool Undo(Step& step) {
    const PendingOutput::State& s = *step.s;
    if (!step.linked.empty()) {
        ::unlinkat(s.folder, step.linked.c_str(), 0);
        step.linked.clear();
    }
    if (!step.replaced && !step.moved) {
        return true;  // untouched; a backup link of it is removed with the others
    }
    if (!step.backup.empty()) {
        if (::renameat(s.folder, step.backup.c_str(), s.folder, s.name.c_str()) != 0) {
            return false;
        }
        step.backup.clear();
    } else if (::unlinkat(s.folder, s.name.c_str(), 0) != 0) {
        return false;  // the new file where none stood stays
    }
    step.replaced = false;
    step.moved = false;
    return true;
}

}  // namespace

CommitOutcome CommitAll(const std::vector<PendingOutput*>& outputs,
                        const std::function<void(std::size_t)>& waiting) {
    CommitOutcome outcome;
    outcome.replaced.assign(outputs.size(), false);
    std::vector<Step> steps(outputs.size());
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        steps[i].s = outputs[i]->state_.get();
    }

    // Locks in one order for every run, so that two runs that share some
    // destinations never each wait for the other.
    std::vector<std::tuple<dev_t, ino_t, std::string, int>> wanted;
    for (const Step& step : steps) {
        struct stat folder {};
        if (!step.s->through && ::fstat(step.s->folder, &folder) == 0) {
            wanted.emplace_back(folder.st_dev, folder.st_ino, LockName(*step.s), step.s->folder);
        }
    }
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end(),
                             [](const auto& a, const auto& b) {
                                 return std::get<0>(a) == std::get<0>(b) &&
                                        std::get<1>(a) == std::get<1>(b) &&
                                        std::get<2>(a) == std::get<2>(b);
                             }),
                 wanted.end());
    std::vector<DestinationLock> locks;
    locks.reserve(wanted.size());
    for (const auto& w : wanted) {
        std::size_t owner = 0;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (!steps[i].s->through && steps[i].s->folder == std::get<3>(w)) {
                owner = i;
                break;
            }
        }
        locks.emplace_back(std::get<3>(w), std::get<2>(w));
        const std::function<void()> tell = [&waiting, owner] {
            if (waiting) {
                waiting(owner);
            }
        };
        if (!locks.back().take(tell, outcome.error)) {
            // Nothing has been replaced yet; a lock that cannot be made has
            // the destination's own failure to blame.
            outcome.failed = owner;
            return outcome;
        }
    }

    const HoldSignals hold;
    int error = 0;
    std::size_t failed = steps.size();
    // Every destination that stands is given a second name first, so that
    // any later failure can still put it back.
    std::vector<std::size_t> toMove;
    for (std::size_t i = 0; i < steps.size() && failed == steps.size(); ++i) {
        const PendingOutput::State& s = *steps[i].s;
        if (s.through) {
            continue;
        }
        struct stat st {};
        if (::fstatat(s.folder, s.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                error = errno;
                failed = i;
            }
            continue;
        }
        struct stat folder {};
        if (S_ISDIR(st.st_mode)) {
            error = EISDIR;
            failed = i;
        } else if (::fstat(s.folder, &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 &&
                   ::geteuid() != 0 && st.st_uid != ::geteuid() && folder.st_uid != ::geteuid()) {
            // In a shared folder only the owner of a file may replace it, and
            // a backup link made here could not be removed again.
            error = EPERM;
            failed = i;
        } else if (!NewBackup(steps[i], false, error)) {
            if (OnlyLinksAreMissing(error)) {
                toMove.push_back(i);
            } else {
                failed = i;
            }
        }
    }
    // Without links, the earlier file is moved aside just before the new one
    // takes its name, which is also where a file that may not be replaced
    // (immutable, another user's in a shared folder, a mount point) fails.
    std::size_t done = 0;
    for (; failed == steps.size() && done < steps.size(); ++done) {
        Step& step = steps[done];
        if (step.s->through) {
            continue;
        }
        const bool move = std::find(toMove.begin(), toMove.end(), done) != toMove.end();
        if ((move && !NewBackup(step, true, error)) || !PutInPlace(step, error)) {
            failed = done;
        }
    }
    if (failed != steps.size()) {
        outcome.failed = failed;
        outcome.error = Reason(error);
        for (std::size_t i = 0; i <= failed && i < steps.size(); ++i) {
            if (!Undo(steps[i])) {
                outcome.replaced[i] = true;
            }
        }
    } else {
        outcome.ok = true;
        for (Step& step : steps) {
            step.s->committed = !step.s->through;
        }
    }
    for (const Step& step : steps) {
        if (!step.backup.empty()) {
            ::unlinkat(step.s->folder, step.backup.c_str(), 0);
        }
    }
    // Only a flushed folder makes the new names last through a power cut.
    std::vector<std::pair<dev_t, ino_t>> flushed;
    for (const Step& step : steps) {
        struct stat folder {};
        if (step.s->through || ::fstat(step.s->folder, &folder) != 0) {
            continue;
        }
        const std::pair<dev_t, ino_t> id{folder.st_dev, folder.st_ino};
        if (std::find(flushed.begin(), flushed.end(), id) == flushed.end()) {
            flushed.push_back(id);
            ::fsync(step.s->folder);
        }
    }
    return outcome;
}

}  // namespace tavlo::platform
