#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string_view>

#include "platform/commit_operations.h"
#include "platform/file_system.h"
#include "platform/windows_text.h"

namespace tavlo::platform {

namespace {

// Temporary files to remove when Ctrl+C, Ctrl+Break or a closing console
// window ends the process. The console runs its handler on a thread of its
// own, which may wait: for a set being replaced, until the set is complete.
std::mutex g_commitMutex;
std::mutex g_cleanupMutex;
std::vector<std::wstring>& Temporaries() {
    static std::vector<std::wstring> names;
    return names;
}

BOOL WINAPI OnConsoleEvent(DWORD /*event*/) {
    const std::lock_guard<std::mutex> commit(g_commitMutex);
    const std::lock_guard<std::mutex> lock(g_cleanupMutex);
    for (const std::wstring& name : Temporaries()) {
        DeleteFileW(name.c_str());
    }
    Temporaries().clear();
    return FALSE;  // the next handler, in the end the system's, ends the process
}

void Register(const std::wstring& name) {
    const std::lock_guard<std::mutex> lock(g_cleanupMutex);
    Temporaries().push_back(name);
}

void Unregister(const std::wstring& name) {
    const std::lock_guard<std::mutex> lock(g_cleanupMutex);
    std::vector<std::wstring>& names = Temporaries();
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
}

std::string LastReason() { return ReasonFor(GetLastError()); }

}  // namespace

void CleanUpOnFatalSignals() {
    static const bool installed = SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
    static_cast<void>(installed);
}

namespace {

// The full path of `name`, in the long form where it would be too long for
// the plain one.
std::wstring FullPath(const std::wstring& name) {
    const DWORD n = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (n == 0) {
        return name;
    }
    std::wstring full(n, L'\0');
    full.resize(GetFullPathNameW(name.c_str(), n, full.data(), nullptr));
    // Room for the helper names' endings beside it.
    constexpr std::size_t kPlainLimit = MAX_PATH - 32;
    if (full.size() > kPlainLimit && full.rfind(L"\\\\", 0) != 0) {
        full.insert(0, L"\\\\?\\");
    } else if (full.size() > kPlainLimit && full.rfind(L"\\\\?\\", 0) != 0 &&
               full.rfind(L"\\\\.\\", 0) != 0) {
        full.replace(0, 2, L"\\\\?\\UNC\\");
    }
    return full;
}

std::size_t LastSeparator(const std::wstring& path) { return path.find_last_of(L"\\/"); }

// Upper case as the file system folds names (KERNEL32's call, so that the
// program needs no USER32).
std::wstring Folded(const std::wstring& name) {
    if (name.empty()) {
        return name;
    }
    std::wstring folded(name.size(), L'\0');
    const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, name.c_str(),
                                static_cast<int>(name.size()), folded.data(),
                                static_cast<int>(folded.size()), nullptr, nullptr, 0);
    return n > 0 ? folded : name;
}

// Hidden names beside a destination: ".NAME.tavlo-KIND" and a random tail,
// the name cut where it would pass the file system's 255 UTF-16 units.
std::wstring HelperName(const std::wstring& destination, const std::wstring& kind) {
    static constexpr wchar_t kHex[] = L"0123456789abcdef";
    static thread_local std::mt19937 random{std::random_device{}()};
    std::wstring ending = L".tavlo-" + kind;
    std::uint32_t bits = random();
    for (int i = 0; i < 8; ++i, bits >>= 4U) {
        ending.push_back(kHex[bits & 15U]);
    }
    const std::size_t slash = LastSeparator(destination);
    const std::wstring folder = destination.substr(0, slash + 1);
    std::wstring name = L"." + destination.substr(slash + 1);
    constexpr std::size_t kNameLimit = 255;
    if (name.size() + ending.size() > kNameLimit) {
        std::size_t keep = kNameLimit - ending.size();
        // Never between the halves of a surrogate pair.
        if (name[keep] >= 0xDC00 && name[keep] <= 0xDFFF) {
            --keep;
        }
        name.resize(keep);
    }
    return folder + name + ending;
}

constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";

// The name of the device that `name` stands for, upper case, or nothing. The
// system takes a device's name in any folder and with any ending ("nul.txt",
// "C:\data\CON .phy"), spaces before the ending left out.
std::wstring DeviceBase(const std::wstring& name) {
    if (name.rfind(kDevicePrefix, 0) == 0) {
        return Folded(name.substr(kDevicePrefix.size()));
    }
    std::wstring base = name.substr(LastSeparator(name) + 1);
    base = base.substr(0, base.find_first_of(L".:"));
    while (!base.empty() && base.back() == L' ') {
        base.pop_back();
    }
    base = Folded(base);
    if (base == L"NUL" || base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"CONIN$" ||
        base == L"CONOUT$") {
        return base;
    }
    const bool numbered = base.size() == 4 &&
                          (base.rfind(L"COM", 0) == 0 || base.rfind(L"LPT", 0) == 0) &&
                          base[3] >= L'1' && base[3] <= L'9';
    return numbered ? base : std::wstring();
}

// The devices that every folder has, such as NUL and CON, and the
// \\.\ names: written as the run goes, like a FIFO elsewhere.
bool IsDeviceName(const std::wstring& name) {
    return name.rfind(kDevicePrefix, 0) == 0 || !DeviceBase(name).empty();
}

// The file that a symbolic link finally names; anything else stands for
// itself.
std::wstring FinalTarget(const std::wstring& name, DWORD attributes) {
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return name;
    }
    HANDLE h = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return name;
    }
    std::wstring target(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(h, target.data(), static_cast<DWORD>(target.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n >= target.size()) {
        target.resize(n + 1);
        n = GetFinalPathNameByHandleW(h, target.data(), static_cast<DWORD>(target.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }
    CloseHandle(h);
    if (n == 0 || n >= target.size()) {
        return name;
    }
    target.resize(n);
    return target;
}

std::FILE* StreamOf(HANDLE handle, std::string& error) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd == -1) {
        error = std::strerror(errno);
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* stream = _fdopen(fd, "wb");
    if (stream == nullptr) {
        error = std::strerror(errno);
        _close(fd);
    }
    return stream;
}

}  // namespace

FileIdentity IdentityOf(const std::string& path) {
    FileIdentity id;
    // Backup semantics open folders too; no access right is needed to ask.
    HANDLE h =
        CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return id;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(h, &info) != 0) {
        id.exists = true;
        id.volume = info.dwVolumeSerialNumber;
        id.index = (std::uint64_t{info.nFileIndexHigh} << 32U) | info.nFileIndexLow;
    }
    CloseHandle(h);
    return id;
}

namespace {

bool EqualIgnoringCase(const std::wstring& x, const std::wstring& y) {
    return CompareStringOrdinal(x.c_str(), static_cast<int>(x.size()), y.c_str(),
                                static_cast<int>(y.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

bool SameName(const std::string& a, const std::string& b) {
    const std::wstring x = Wide(a);
    const std::wstring y = Wide(b);
    if (EqualIgnoringCase(x, y)) {
        return true;
    }
    // One name in one folder reached two ways: through a linked folder, or
    // by the folder's short name.
    const std::size_t xs = LastSeparator(x);
    const std::size_t ys = LastSeparator(y);
    if (xs == std::wstring::npos || ys == std::wstring::npos ||
        !EqualIgnoringCase(x.substr(xs + 1), y.substr(ys + 1))) {
        return false;
    }
    const FileIdentity xf = IdentityOf(Utf8(x.substr(0, xs + 1)));
    const FileIdentity yf = IdentityOf(Utf8(y.substr(0, ys + 1)));
    return xf.exists && yf.exists && xf.volume == yf.volume && xf.index == yf.index;
}

bool IsDevice(const std::string& path) { return IsDeviceName(Wide(path)); }

bool IsNullDevice(const std::string& path) { return DeviceBase(Wide(path)) == L"NUL"; }

struct PendingOutput::State {
    bool through = false;
    std::wstring destination;            // full path of the file to replace or create
    std::wstring temporary;              // full path of the temporary file beside it
    HANDLE file = INVALID_HANDLE_VALUE;  // a second handle, kept for the flush

    ~State() {
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
        }
        if (!temporary.empty()) {
            DeleteFileW(temporary.c_str());
            Unregister(temporary);
        }
    }
};

PendingOutput::PendingOutput() : state_(std::make_unique<State>()) {}

PendingOutput::~PendingOutput() = default;

bool PendingOutput::writesThrough() const { return state_->through; }

// Windows frees the pages of a replaced file without the run waiting.
void PendingOutput::dropReplacedCache() {}

std::FILE* PendingOutput::open(const std::string& destination, std::string& error) {
    State& s = *state_;
    const std::wstring name = Wide(destination);
    if (IsDeviceName(name)) {
        HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            error = LastReason();
            return nullptr;
        }
        s.through = true;
        return StreamOf(h, error);
    }
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
            error = ReasonFor(code);
            return nullptr;
        }
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = std::strerror(EISDIR);
        return nullptr;
    }
    s.destination = FullPath(FinalTarget(name, attributes));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring candidate = HelperName(s.destination, L"");
        // CREATE_NEW: never a file that is already there.
        HANDLE h =
            CreateFileW(candidate.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD code = GetLastError();
            if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) {
                continue;
            }
            error = ReasonFor(code);
            return nullptr;
        }
        s.temporary = std::move(candidate);
        Register(s.temporary);
        if (DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &s.file, 0, FALSE,
                            DUPLICATE_SAME_ACCESS) == 0) {
            error = LastReason();
            CloseHandle(h);
            s.file = INVALID_HANDLE_VALUE;
            return nullptr;
        }
        return StreamOf(h, error);
    }
    error = std::strerror(EEXIST);
    return nullptr;
}

bool PendingOutput::finish(std::string& error) {
    State& s = *state_;
    if (s.through) {
        return true;
    }
    // The file must be closed before it can take its destination's name.
    const bool flushed = FlushFileBuffers(s.file) != 0;
    const DWORD code = GetLastError();
    CloseHandle(s.file);
    s.file = INVALID_HANDLE_VALUE;
    if (!flushed) {
        error = ReasonFor(code);
        return false;
    }
    return true;
}

namespace {

// The lock of one destination: a named mutex of the session, which the
// system releases when its holder ends in any way, so that no lock file is
// left behind. Its name comes from the destination's full name without
// regard to case, as the file system compares names.
class DestinationLock {
public:
    explicit DestinationLock(std::wstring name) : name_(std::move(name)) {}
    DestinationLock(DestinationLock&& other) noexcept
        : name_(std::move(other.name_)), mutex_(other.mutex_) {
        other.mutex_ = nullptr;
    }
    DestinationLock& operator=(DestinationLock&&) = delete;
    DestinationLock(const DestinationLock&) = delete;
    DestinationLock& operator=(const DestinationLock&) = delete;
    ~DestinationLock() {
        if (mutex_ != nullptr) {
            ReleaseMutex(mutex_);
            CloseHandle(mutex_);
        }
    }

    bool take(const std::function<void()>& waiting, std::string& error) {
        HANDLE m = CreateMutexW(nullptr, FALSE, name_.c_str());
        if (m == nullptr) {
            error = LastReason();
            return false;
        }
        // A run held up by another says so after a second.
        DWORD waited = WaitForSingleObject(m, 1000);
        if (waited == WAIT_TIMEOUT) {
            waiting();
            waited = WaitForSingleObject(m, INFINITE);
        }
        if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
            error = LastReason();
            CloseHandle(m);
            return false;
        }
        mutex_ = m;
        return true;
    }

private:
    std::wstring name_;
    HANDLE mutex_ = nullptr;
};

std::wstring LockName(const std::wstring& destination) {
    const std::wstring folded = Folded(destination);
    std::uint64_t h = 14695981039346656037ULL;
    for (const wchar_t c : folded) {
        h = (h ^ static_cast<std::uint16_t>(c)) * 1099511628211ULL;
    }
    static constexpr wchar_t kHex[] = L"0123456789abcdef";
    std::wstring name = L"Local\\tavlo-lock-";
    for (int i = 0; i < 16; ++i, h >>= 4U) {
        name.push_back(kHex[h & 15U]);
    }
    return name;
}

bool Exists(const std::wstring& name) {
    return GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool Succeeded(BOOL done, std::string& error) {
    if (done == 0) {
        error = LastReason();
        return false;
    }
    return true;
}

class WindowsCommitOperations final : public CommitOperations {
public:
    WindowsCommitOperations(std::vector<PendingOutput::State*> states,
                            std::function<void(std::size_t)> waiting)
        : s_(std::move(states)),
          waiting_(std::move(waiting)),
          locks_(s_.size()),
          backup_(s_.size()) {
        for (const PendingOutput::State* s : s_) {
            lockNames_.push_back(LockName(s->destination));
        }
    }

    [[nodiscard]] std::size_t count() const override { return s_.size(); }
    [[nodiscard]] std::string destinationName(std::size_t i) const override {
        return Utf8(s_[i]->destination);
    }
    [[nodiscard]] std::string backupName(std::size_t i) const override { return Utf8(backup_[i]); }
    [[nodiscard]] std::string lockName(std::size_t i) const override { return Utf8(lockNames_[i]); }
    // The set is kept whole by holding the console's signals off; no record
    // is written here.
    [[nodiscard]] std::string recordName() const override { return {}; }

    [[nodiscard]] std::vector<std::size_t> lockOrder() const override {
        std::vector<std::size_t> order(s_.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
            return lockNames_[a] < lockNames_[b];
        });
        order.erase(std::unique(order.begin(), order.end(),
                                [this](std::size_t a, std::size_t b) {
                                    return lockNames_[a] == lockNames_[b];
                                }),
                    order.end());
        return order;
    }

    bool lock(std::size_t i, std::string& error, std::vector<std::string>& /*left*/) override {
        locks_[i] = std::make_unique<DestinationLock>(lockNames_[i]);
        const std::function<void()> tell = [this, i] {
            if (waiting_) {
                waiting_(i);
            }
        };
        if (!locks_[i]->take(tell, error)) {
            locks_[i].reset();
            return false;
        }
        return true;
    }
    bool unlock(std::size_t i, std::string& /*error*/) override {
        locks_[i].reset();
        return true;
    }
    bool recover(RecoveryReport& /*report*/) override {
        // The locks are held: a closing console now waits for the set.
        hold_ = std::unique_lock<std::mutex>(g_commitMutex);
        return true;
    }

    bool inspect(std::size_t i, bool& exists, std::string& error) override {
        const DWORD attributes = GetFileAttributesW(s_[i]->destination.c_str());
        exists = attributes != INVALID_FILE_ATTRIBUTES;
        if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            error = std::strerror(EISDIR);
            return false;
        }
        if (exists) {
            backup_[i] = HelperName(s_[i]->destination, L"old-");
        }
        return true;
    }
    bool writeRecord(std::string& /*error*/) override { return true; }
    bool removeRecord(std::string& /*error*/) override { return true; }

    bool linkAside(std::size_t i, bool& linked, std::string& error) override {
        linked = CreateHardLinkW(backup_[i].c_str(), s_[i]->destination.c_str(), nullptr) != 0;
        if (!linked) {
            const DWORD code = GetLastError();
            // FAT and other file systems without links, and a file that
            // stands for another volume's.
            if (code != ERROR_NOT_SUPPORTED && code != ERROR_INVALID_FUNCTION &&
                code != ERROR_INVALID_PARAMETER && code != ERROR_NOT_SAME_DEVICE) {
                error = ReasonFor(code);
                return false;
            }
        }
        return true;
    }
    bool moveAside(std::size_t i, std::string& error) override {
        return Succeeded(
            MoveFileExW(s_[i]->destination.c_str(), backup_[i].c_str(), MOVEFILE_WRITE_THROUGH),
            error);
    }
    // Over an earlier file, ReplaceFileW hands its attributes and access
    // rules on to the new file; it may fail after taking the earlier file's
    // name away, which earlierStands() then tells.
    bool putInPlace(std::size_t i, std::string& error) override {
        PendingOutput::State& s = *s_[i];
        const bool done =
            Exists(s.destination)
                ? Succeeded(
                      ReplaceFileW(s.destination.c_str(), s.temporary.c_str(), nullptr,
                                   REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                                   nullptr, nullptr),
                      error)
                : Succeeded(MoveFileExW(s.temporary.c_str(), s.destination.c_str(),
                                        MOVEFILE_WRITE_THROUGH),
                            error);
        if (done) {
            Unregister(s.temporary);
            s.temporary.clear();
        }
        return done;
    }
    [[nodiscard]] bool earlierStands(std::size_t i) const override {
        return Exists(s_[i]->destination);
    }
    bool restore(std::size_t i, std::string& error) override {
        return Succeeded(MoveFileExW(backup_[i].c_str(), s_[i]->destination.c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH),
                         error);
    }
    bool removeNew(std::size_t i, std::string& error) override {
        return Succeeded(DeleteFileW(s_[i]->destination.c_str()), error);
    }
    bool removeBackup(std::size_t i, std::string& error) override {
        return Succeeded(DeleteFileW(backup_[i].c_str()), error);
    }
    // Every move was written through to the disk as it was made.
    bool flushFolders(std::string& /*error*/) override { return true; }

private:
    std::vector<PendingOutput::State*> s_;
    std::function<void(std::size_t)> waiting_;
    std::vector<std::wstring> lockNames_;
    std::vector<std::unique_ptr<DestinationLock>> locks_;
    std::vector<std::wstring> backup_;
    std::unique_lock<std::mutex> hold_;
};

}  // namespace

std::unique_ptr<CommitOperations> CommitOperationsFor(
    const std::vector<PendingOutput*>& outputs,
    const std::function<void(std::size_t output)>& waiting) {
    std::vector<PendingOutput::State*> states;
    states.reserve(outputs.size());
    for (PendingOutput* output : outputs) {
        states.push_back(&output->state());
    }
    return std::make_unique<WindowsCommitOperations>(std::move(states), waiting);
}

// Runs on Windows end without a record (see WindowsCommitOperations), so
// there is never a set to mend.
bool RecoverDestinations(const std::vector<std::string>& /*destinations*/, RecoveryReport& report) {
    report = {};
    return true;
}

}  // namespace tavlo::platform
