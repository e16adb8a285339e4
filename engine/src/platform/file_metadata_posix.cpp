/*
 * Carries extended attributes from one open file to another through a list in memory, and sets
 * file modes. Reading sizes each buffer with a first call and starts again when the data outgrew
 * it; writing sets the attributes one by one. NotKeptHere decides throughout which failures are
 * passed over, so success can also mean that nothing was kept.
 */
#include <sys/stat.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <cstring>

#include "platform/file_metadata.h"

namespace tavlo::platform {

bool NotKeptHere(int error) {
    // EPERM is included because some file systems answer so to a mode they cannot store; a plain
    // refusal for lack of rights is therefore passed over too.
    return error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS || error == EPERM;
}

bool SetModeWhereKept(int fd, mode_t mode, std::string& error) {
    if (::fchmod(fd, mode) != 0 && !NotKeptHere(errno)) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

#ifdef __linux__

namespace {

// The access control list, and what users attach to their files; the
// system's own attributes (security labels, capabilities) are not handed on.
bool Copied(const std::string& name) {
    return name.compare(0, 5, "user.") == 0 || name == "system.posix_acl_access";
}

}  // namespace

bool ReadExtendedMetadata(int fd, ExtendedMetadata& metadata, std::string& error) {
    metadata.attributes.clear();
    std::string names;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) {
            if (NotKeptHere(errno)) {
                return true;
            }
            error = std::strerror(errno);
            return false;
        }
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(fd, names.data(), names.size());
        if (got >= 0) {
            // The list may also have shrunk between the two calls.
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) {  // ERANGE: the list grew meanwhile
            error = std::strerror(errno);
            return false;
        }
    }
    // The names stand one after another, each ended by a zero byte: in "user.a", "user.b" the
    // second starts at 7 and the loop ends at 14.
    for (std::size_t at = 0; at < names.size();) {
        const std::string name(names.c_str() + at);
        at += name.size() + 1;
        if (!Copied(name)) {
            continue;
        }
        std::string value;
        ssize_t got = -1;
        do {
            const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
            if (size < 0) {
                // Leaves `got` at -1 and errno as the size query set it, so the check after the
                // loop handles both calls.
                break;
            }
            value.resize(static_cast<std::size_t>(size));
            got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        } while (got < 0 && errno == ERANGE);
        if (got < 0) {
            if (errno == ENODATA) {
                continue;  // removed meanwhile
            }
            error = std::strerror(errno);
            return false;
        }
        // The length comes from the call, as a value may hold zero bytes.
        value.resize(static_cast<std::size_t>(got));
        metadata.attributes.emplace_back(name, std::move(value));
    }
    return true;
}

bool WriteExtendedMetadata(int fd, const ExtendedMetadata& metadata, std::string& error) {
    for (const auto& [name, value] : metadata.attributes) {
        // An attribute that is not kept is skipped and the rest are still tried; after any other
        // failure, those already set stay on the file.
        if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0 &&
            !NotKeptHere(errno)) {
            error = std::strerror(errno);
            return false;
        }
    }
    return true;
}

#else

bool ReadExtendedMetadata(int, ExtendedMetadata& metadata, std::string&) {
    // Drops what an earlier read may have left, so the result is empty here too.
    metadata.attributes.clear();
    return true;
}

bool WriteExtendedMetadata(int, const ExtendedMetadata&, std::string&) { return true; }

#endif

}  // namespace tavlo::platform
