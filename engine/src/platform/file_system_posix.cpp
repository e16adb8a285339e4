#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <tuple>

#include "platform/destination_walk.h"
#include "platform/file_metadata.h"
#include "platform/file_system.h"
#include "platform/linux_calls.h"
#include "platform/posix_files.h"
#include "platform/sticky_folder_rules.h"

namespace tavlo::platform {

namespace posix {

namespace {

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
bool g_cleanUpAsked = false;
int g_guardUsers = 0;
struct sigaction g_previous[kSignalCount];
bool g_installed[kSignalCount] = {};
struct sigaction g_previousXfsz;
bool g_xfszIgnored = false;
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

}  // namespace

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

// Installs the clean-up for as long as one output exists, once the program
// has asked for it. Signals that the program already catches or ignores are
// left to it. A write past the file size limit then fails with "File too
// large" instead of ending the process.
void AcquireSignalGuard() {
    const std::lock_guard<std::mutex> lock(g_guardMutex);
    if (g_guardUsers++ > 0 || !g_cleanUpAsked) {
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
    g_xfszIgnored = ::sigaction(SIGXFSZ, &ignore, &g_previousXfsz) == 0;
}

void ReleaseSignalGuard() {
    const std::lock_guard<std::mutex> lock(g_guardMutex);
    if (--g_guardUsers > 0) {
        return;
    }
    for (int i = 0; i < kSignalCount; ++i) {
        if (g_installed[i]) {
            ::sigaction(kFatalSignals[i], &g_previous[i], nullptr);
            g_installed[i] = false;
        }
    }
    if (g_xfszIgnored) {
        ::sigaction(SIGXFSZ, &g_previousXfsz, nullptr);
        g_xfszIgnored = false;
    }
}

HoldSignals::HoldSignals() { g_holding.fetch_add(1); }

HoldSignals::~HoldSignals() {
    if (g_holding.fetch_sub(1) == 1) {
        const int sig = g_heldSignal.exchange(0);
        if (sig != 0) {
            EndOnSignal(sig);
        }
    }
}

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
    mode_t mask = 0;
    // Elsewhere the mask can only be read by setting it.
    if (!ReadFileModeMask(mask)) {
        mask = ::umask(022);
        ::umask(mask);
    }
    return 0666 & ~mask;
}

std::string ShownName(const std::string& folderName, const std::string& name) {
    return folderName == "." ? name : folderName + (folderName == "/" ? "" : "/") + name;
}

bool OnlyLinksAreMissing(int error) {
    return error == EPERM || error == EXDEV || error == EMLINK || error == ENOTSUP ||
           error == EOPNOTSUPP || error == ENOSYS;
}

}  // namespace posix

using namespace posix;

// Outputs that exist already are covered from the next run on.
void CleanUpOnFatalSignals() {
    const std::lock_guard<std::mutex> lock(g_guardMutex);
    g_cleanUpAsked = true;
}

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

bool SameName(const std::string& a, const std::string& b) { return a == b; }

bool IsDevice(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 &&
           (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode));
}

bool IsNullDevice(const std::string& path) { return path == "/dev/null"; }

PendingOutput::State::~State() {
    if (!temporary.empty()) {
        ::unlinkat(folder, temporary.c_str(), 0);
    }
    Unregister(temporarySlot);
    if (replaced >= 0) {
        ::close(replaced);
    }
    if (file >= 0) {
        ::close(file);
    }
    if (folder >= 0) {
        ::close(folder);
    }
}

bool PendingOutput::State::createTemporary(std::string& error) {
    file = OpenUnnamedTemporary(folder);
    if (file >= 0) {
        unnamed = true;
        return true;
    }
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

PendingOutput::PendingOutput() : state_(std::make_unique<State>()) { AcquireSignalGuard(); }

PendingOutput::~PendingOutput() {
    state_.reset();
    ReleaseSignalGuard();
}

bool PendingOutput::writesThrough() const { return state_->through; }

void PendingOutput::dropReplacedCache() {
    State& s = *state_;
    if (s.replaced >= 0) {
        // Only clean pages go; a file written and not yet flushed keeps its.
        ::posix_fadvise(s.replaced, 0, 0, POSIX_FADV_DONTNEED);
        ::close(s.replaced);
        s.replaced = -1;
    }
}

namespace {

// The access control list and user attributes of the file to replace, read
// from the very file that was looked at; a file that the run may not read
// hands on only its mode and owner.
bool ReadMetadata(PendingOutput::State& s, const struct stat& replaced, std::string& error) {
    const int fd = ::openat(s.folder, s.name.c_str(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return true;
    }
    struct stat opened {};
    const bool same = ::fstat(fd, &opened) == 0 && opened.st_dev == replaced.st_dev &&
                      opened.st_ino == replaced.st_ino;
    const bool read = !same || ReadExtendedMetadata(fd, s.metadata, error);
    if (same && read) {
        s.replaced = fd;
    } else {
        ::close(fd);
    }
    return read;
}

// Opens what the run writes for a destination: the destination itself where
// it is written as the run goes, otherwise a temporary file beside the
// final target of its links. Links are followed one at a time from the
// folder each stands in, under the shared-folder rules, and only the entry
// that was checked is used.
bool OpenDestination(PendingOutput::State& s, const std::string& destination, std::string& error) {
    WalkedDestination w;
    if (!WalkDestination(destination, w, error)) {
        return false;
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
        return false;
    } else if (w.exists && !IsTrustedEntry(w.folderStatus, st)) {
        error = UntrustedEntryReason(st);
        return false;
    } else if (w.exists && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
        s.through = true;
        s.file = ::openat(w.folder, w.name.c_str(),
                          O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
        struct stat opened {};
        if (s.file >= 0 && (::fstat(s.file, &opened) != 0 || opened.st_dev != st.st_dev ||
                            opened.st_ino != st.st_ino)) {
            error = "replaced by another file while it was opened";
            return false;
        }
    } else if (w.exists && !S_ISREG(st.st_mode)) {
        error = S_ISBLK(st.st_mode)    ? "a block device, which Tavlo does not write"
                : S_ISSOCK(st.st_mode) ? "a socket, which Tavlo does not write"
                                       : "not a regular file, FIFO or character device";
        return false;
    } else {
        s.replacesFile = w.exists;
        s.owner = st.st_uid;
        s.group = st.st_gid;
        s.mode = w.exists ? (st.st_mode & 07777) : NewFileMode();
        s.name = w.name;
        s.folderName = w.folderName;
        s.folder = w.releaseFolder();
        s.nameLimit = NameLimit(s.folder);
        if (w.exists && !ReadMetadata(s, st, error)) {
            return false;
        }
        if (!s.createTemporary(error)) {
            return false;
        }
    }
    if (s.file < 0) {
        error = Reason(errno);
        return false;
    }
    return true;
}

// Gives the finished temporary file the mode, owner and group it keeps.
bool CopyMetadata(const PendingOutput::State& s, std::string& error) {
    if (s.replacesFile && (s.owner != ::geteuid() || s.group != ::getegid())) {
        // Root may keep both; a member of the file's group may keep the group;
        // otherwise the file has the owner and group of whoever ran.
        [[maybe_unused]] const bool kept = ::fchown(s.file, s.owner, s.group) == 0 ||
                                           ::fchown(s.file, static_cast<uid_t>(-1), s.group) == 0;
    }
    // A file system without modes, such as FAT, goes without; the list and
    // attributes come after the mode, which would otherwise narrow the
    // list's mask.
    return SetModeWhereKept(s.file, s.mode, error) &&
           WriteExtendedMetadata(s.file, s.metadata, error);
}

}  // namespace

std::FILE* PendingOutput::open(const std::string& destination, std::string& error) {
    State& s = *state_;
    if (!OpenDestination(s, destination, error)) {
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
    if (!CopyMetadata(s, error)) {
        return false;
    }
    // Marked before the flush, so that the mark lasts as long as the file.
    s.mark = posix::SetCommitMark(s.file);
    if (::fsync(s.file) != 0) {
        error = Reason(errno);
        return false;
    }
    return true;
}

}  // namespace tavlo::platform
