/*
 * Decides whether a folder takes names that differ only in case for one. The file system's own
 * flag or type is asked first; if that does not settle it, a name is looked up in its other case,
 * and finding it means that case is ignored. The name is an existing entry where one suits,
 * otherwise that of a probe file removed after the lookup. A folder that cannot be opened counts
 * as telling case apart.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#endif

#include <random>
#include <set>

#include "platform/name_case.h"

namespace tavlo::platform {

namespace {

bool HasLetter(const std::string& name) {
    for (const char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            return true;
        }
    }
    return false;
}

// Swaps ASCII letters only, so the bytes of other UTF-8 characters stay as they are: "a1.Phy"
// becomes "A1.pHY".
std::string OtherCase(std::string name) {
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return name;
}

// False means only that nothing was said, not that case matters, so the caller goes on to the
// lookup.
bool SaysItIgnoresCase(int folder) {
#ifdef __linux__
    constexpr unsigned kCaseFolded = 0x40000000U;  // FS_CASEFOLD_FL
    int flags = 0;
    if (::ioctl(folder, FS_IOC_GETFLAGS, &flags) == 0 &&
        (static_cast<unsigned>(flags) & kCaseFolded) != 0) {
        return true;
    }
    constexpr long kFat = 0x4d44;
    constexpr long kExFat = 0x2011BAB0;
    struct statfs fs {};
    if (::fstatfs(folder, &fs) == 0) {
        const long type = static_cast<long>(fs.f_type);
        return type == kFat || type == kExFat;
    }
#else
    (void)folder;
#endif
    return false;
}

// An entry whose name in the other case is not an entry of its own, or "".
std::string EntryToAsk(int folder) {
    // closedir also closes the descriptor given to fdopendir, so a duplicate is handed over and
    // the caller's own stays open.
    const int listed = ::dup(folder);
    DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (dir == nullptr) {
        if (listed >= 0) {
            ::close(listed);
        }
        return {};
    }
    std::set<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        names.insert(entry->d_name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        // With both "a" and "A" listed, finding one by the other's name would prove nothing. "."
        // and ".." have no letters and drop out too.
        if (HasLetter(name) && names.count(OtherCase(name)) == 0) {
            return name;
        }
    }
    return {};
}

}  // namespace

bool FolderIgnoresCase(const std::string& path) {
    const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return false;
    }
    bool ignores = SaysItIgnoresCase(folder);
    if (!ignores) {
        std::string name = EntryToAsk(folder);
        bool made = false;
        if (name.empty()) {
            static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz";
            std::mt19937 random{std::random_device{}()};
            name = ".tavlo-case-";
            for (int i = 0; i < 8; ++i) {
                name.push_back(kLetters[random() % 26]);
            }
            // O_EXCL refuses a name that already exists, so `made` is true only for a file created
            // here, and nothing else is unlinked below.
            const int probe = ::openat(folder, name.c_str(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            made = probe >= 0;
            if (probe >= 0) {
                ::close(probe);
            }
        }
        struct stat st {};
        ignores = !name.empty() &&
                  ::fstatat(folder, OtherCase(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (made) {
            ::unlinkat(folder, name.c_str(), 0);
        }
    }
    ::close(folder);
    return ignores;
}

}  // namespace tavlo::platform
