/*
 * Resolves a destination's name to an open final folder and the name in it, going round once for
 * each link at the end of the path. WalkDestination has OpenFolder open the folder part of the
 * current hop, then looks at the entry without following it; the text of a link becomes the next
 * hop, read from the folder just opened. OpenFolder calls itself for links among the folders. Both
 * add to one count of links, so a loop ends wherever it lies.
 */
#include <fcntl.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/destination_walk.h"
#include "platform/sticky_folder_rules.h"

namespace tavlo::platform {

namespace {

// Never empty, which OpenFolder relies on when it looks at the first character: "a/b/c" gives
// "a/b", "/a" gives "/" and "a" gives ".".
std::string FolderPart(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Empty for "a/", which WalkDestination takes as the folder itself.
std::string NamePart(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int DescriptorNumber(const std::string& path) {
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const std::size_t n = std::strlen(prefix);
        // At least one digit and at most nine, so that stoi cannot overflow: "/dev/fd/3" gives 3,
        // while "/dev/fd/" and "/dev/fd/3/x" give -1.
        if (path.compare(0, n, prefix) == 0 && path.size() > n && path.size() < n + 10 &&
            path.find_first_not_of("0123456789", n) == std::string::npos) {
            return std::stoi(path.substr(n));
        }
    }
    return -1;
}

// Asks about the open folder rather than its path; a failed query counts as not on /proc.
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

#ifdef O_PATH
constexpr int kPassThrough = O_PATH;  // needs no right to read the folder
#else
constexpr int kPassThrough = O_RDONLY;
#endif
// Forty links are followed and the next one fails with ELOOP, which also bounds how deep
// OpenFolder recurses.
constexpr int kMaxLinks = 40;

std::string LinkText(int folder, const std::string& name, std::string& error) {
    std::string link(PATH_MAX, '\0');
    const ssize_t n = ::readlinkat(folder, name.c_str(), link.data(), link.size());
    // A link without text is reported as ENOENT, so that callers can take an empty result as
    // failure with `error` set.
    if (n <= 0) {
        error = std::strerror(n < 0 ? errno : ENOENT);
        return {};
    }
    link.resize(static_cast<std::size_t>(n));
    return link;
}

// Opens the folder `path` one name at a time from `base`, following a link
// on the way only where the shared-folder rules trust it; for reading when
// `forReading`, which the final folder of a destination needs.
int OpenFolder(int base, const std::string& path, bool forReading, int& links, std::string& error) {
    const bool absolute = path.front() == '/';
    int fd = ::openat(absolute ? AT_FDCWD : base, absolute ? "/" : ".",
                      kPassThrough | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    for (std::size_t at = 0; at < path.size();) {
        std::size_t end = path.find('/', at);
        end = end == std::string::npos ? path.size() : end;
        const std::string part = path.substr(at, end - at);
        at = end + 1;
        // Doubled and trailing slashes give empty parts. ".." is not skipped: it is opened like a
        // name and leads to the parent of the folder really reached, also after a link.
        if (part.empty() || part == ".") {
            continue;
        }
        int next = ::openat(fd, part.c_str(), kPassThrough | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int failure = errno;
        struct stat entry {};
        struct stat folder {};
        // O_NOFOLLOW makes opening a link fail, with ELOOP or ENOTDIR depending on the system. A
        // plain file gives ENOTDIR as well, so the entry's type decides; `failure` keeps the
        // reason of the open, since fstatat may change errno.
        if (next < 0 && (failure == ELOOP || failure == ENOTDIR) &&
            ::fstatat(fd, part.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(entry.st_mode)) {
            if (++links > kMaxLinks || ::fstat(fd, &folder) != 0) {
                failure = links > kMaxLinks ? ELOOP : errno;
            } else if (!IsTrustedEntry(folder, entry)) {
                error = UntrustedEntryReason(entry);
                ::close(fd);
                return -1;
            } else {
                const std::string link = LinkText(fd, part, error);
                // The link's text is walked from `fd`, the folder it stands in. On failure the
                // reason is already in `error`, so this returns before the general case below
                // would overwrite it.
                next = link.empty() ? -1 : OpenFolder(fd, link, false, links, error);
                if (next < 0) {
                    ::close(fd);
                    return -1;
                }
            }
        }
        if (next < 0) {
            error = std::strerror(failure);
            ::close(fd);
            return -1;
        }
        ::close(fd);
        fd = next;
    }
    if (!forReading) {
        return fd;
    }
    // Looking up "." in the open descriptor reaches the same folder even if its path was renamed
    // meanwhile.
    const int opened = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0) {
        error = std::strerror(errno);
    }
    ::close(fd);
    return opened;
}

}  // namespace

WalkedDestination::~WalkedDestination() {
    if (folder >= 0) {
        ::close(folder);
    }
}

int WalkedDestination::releaseFolder() {
    const int fd = folder;
    // Keeps the destructor from closing a descriptor that the caller now owns.
    folder = -1;
    return fd;
}

bool WalkDestination(const std::string& path, WalkedDestination& walked, std::string& error) {
    std::string hop = path;
    int base = AT_FDCWD;  // the folder a relative hop starts from
    int links = 0;
    std::string baseName;  // the path of `base`, empty for the working folder
    for (;;) {
        // Tested on every hop, since /dev/stdout is itself often a link: if it leads to
        // /proc/self/fd/1, the second hop gives 1. `folder` may then still be open from an earlier
        // hop, so callers look at `descriptor` first.
        if (!hop.empty() && hop.front() == '/') {
            const int number = DescriptorNumber(hop);
            if (number >= 0) {
                walked.descriptor = number;
                return true;
            }
        }
        const int folder = OpenFolder(base, FolderPart(hop), true, links, error);
        if (folder < 0) {
            return false;
        }
        // Closed only after the new folder is open, because from the second hop on `base` is this
        // same descriptor.
        if (walked.folder >= 0) {
            ::close(walked.folder);
        }
        walked.folder = folder;
        base = folder;
        const std::string part = FolderPart(hop);
        // For "out/r.txt" the first hop gives "out"; a link there to "../data/r.txt" then gives
        // "out/../data", one to "r2.txt" leaves "out", and an absolute one starts afresh.
        if (part.front() == '/' || baseName.empty()) {
            walked.folderName = part;
        } else if (part == ".") {
            walked.folderName = baseName;
        } else {
            walked.folderName = baseName;
            walked.folderName += '/';
            walked.folderName += part;
        }
        baseName = walked.folderName;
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
            // A missing last name is a result, not an error: a link to a file that does not exist
            // yet ends here with the target's folder and name. `entry` may still describe that
            // link, so it counts only when `exists` is set.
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
        if (++links > kMaxLinks) {
            error = std::strerror(ELOOP);
            return false;
        }
        // In a shared folder only the link's owner, whom the rule trusts,
        // can replace it before it is read.
        std::string link = LinkText(folder, walked.name, error);
        if (link.empty()) {
            return false;
        }
        // Text such as "pipe:[123]" would be taken for a relative name on the next hop, and a path
        // ending in " (deleted)" no longer leads to the open file, so the walk stops at the link
        // itself.
        if (OnProc(folder) && (link.front() != '/' || link.ends_with(" (deleted)"))) {
            walked.namesNoPath = true;
            return true;
        }
        hop = std::move(link);
    }
}

}  // namespace tavlo::platform
