#include <fcntl.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <climits>
#include <cstring>

#include "destination_walk.h"
#include "sticky_folder_rules.h"

namespace tavlo::platform {

namespace {

std::string FolderPart(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NamePart(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int DescriptorNumber(const std::string& path) {
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const std::size_t n = std::strlen(prefix);
        if (path.compare(0, n, prefix) == 0 && path.size() > n && path.size() < n + 10 &&
            path.find_first_not_of("0123456789", n) == std::string::npos) {
            return std::stoi(path.substr(n));
        }
    }
    return -1;
}

bool OnProc(int folder) {
#ifdef __linux__
    constexpr long kProcMagic = 0x9fa0;
    struct statfs fs {};
    return ::fstatfs(folder, &fs) == 0 && static_cast<long>(fs.f_type) == kProcMagic;
#else
    (void)folder;
    return false;
#endif
}

}  // namespace

WalkedDestination::~WalkedDestination() {
    if (folder >= 0) {
        ::close(folder);
    }
}

int WalkedDestination::releaseFolder() {
    const int fd = folder;
    folder = -1;
    return fd;
}

bool WalkDestination(const std::string& path, WalkedDestination& walked, std::string& error) {
    std::string hop = path;
    int base = AT_FDCWD;  // the folder a relative hop starts from
    for (int count = 0; count < 40; ++count) {
        if (!hop.empty() && hop.front() == '/') {
            const int number = DescriptorNumber(hop);
            if (number >= 0) {
                walked.descriptor = number;
                return true;
            }
        }
        const int folder =
            ::openat(base, FolderPart(hop).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) {
            error = std::strerror(errno);
            return false;
        }
        if (walked.folder >= 0) {
            ::close(walked.folder);
        }
        walked.folder = folder;
        base = folder;
        walked.name = NamePart(hop);
        if (::fstat(folder, &walked.folderStatus) != 0) {
            error = std::strerror(errno);
            return false;
        }
        if (walked.name.empty()) {  // a path that ends in a slash names a folder
            walked.exists = true;
            walked.entry = walked.folderStatus;
            return true;
        }
        if (::fstatat(folder, walked.name.c_str(), &walked.entry, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                error = std::strerror(errno);
                return false;
            }
            walked.exists = false;
            return true;
        }
        walked.exists = true;
        if (!S_ISLNK(walked.entry.st_mode)) {
            return true;
        }
        if (!IsTrustedEntry(walked.folderStatus, walked.entry)) {
            error = UntrustedEntryReason(walked.entry);
            return false;
        }
        // In a shared folder only the link's owner, whom the rule trusts,
        // can replace it before it is read.
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlinkat(folder, walked.name.c_str(), link.data(), link.size());
        if (n <= 0) {
            error = std::strerror(n < 0 ? errno : ENOENT);
            return false;
        }
        link.resize(static_cast<std::size_t>(n));
        if (OnProc(folder) && (link.front() != '/' || link.ends_with(" (deleted)"))) {
            walked.namesNoPath = true;
            return true;
        }
        hop = std::move(link);
    }
    error = std::strerror(ELOOP);
    return false;
}

}  // namespace tavlo::platform
