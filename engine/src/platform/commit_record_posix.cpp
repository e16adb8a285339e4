#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "file_system.h"
#include "posix_files.h"

namespace tavlo::platform {

namespace posix {

namespace {

// A record names its files in fields that end with a zero byte, which no
// name holds, between a first line and a last one; a record cut short by a
// crash while it was written lacks the last and was never acted on.
constexpr char kRecordStart[] = "tavlo commit record 1\n";
constexpr char kRecordEnd[] = "end\n";

void AddField(std::string& text, const std::string& field) {
    text += field;
    text.push_back('\0');
}

bool ParseRecord(const std::string& text, std::vector<RecordEntry>& entries) {
    const std::string start = kRecordStart;
    const std::string end = kRecordEnd;
    if (text.size() < start.size() + end.size() || text.compare(0, start.size(), start) != 0 ||
        text.compare(text.size() - end.size(), end.size(), end) != 0) {
        return false;
    }
    std::vector<std::string> fields;
    std::size_t at = start.size();
    const std::size_t stop = text.size() - end.size();
    while (at < stop) {
        const std::size_t zero = text.find('\0', at);
        if (zero == std::string::npos || zero >= stop) {
            return false;
        }
        fields.push_back(text.substr(at, zero - at));
        at = zero + 1;
    }
    constexpr std::size_t kFields = 6;
    if (fields.empty() || fields.size() % kFields != 0) {
        return false;
    }
    try {
        for (std::size_t f = 0; f < fields.size(); f += kFields) {
            RecordEntry e;
            e.folder = fields[f];
            e.name = fields[f + 1];
            e.temporary = fields[f + 2];
            e.backup = fields[f + 3];
            e.volume = static_cast<dev_t>(std::stoull(fields[f + 4]));
            e.index = static_cast<ino_t>(std::stoull(fields[f + 5]));
            entries.push_back(std::move(e));
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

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

struct Looked {
    bool exists = false;
    struct stat st {};
};

Looked Look(int folder, const std::string& name) {
    Looked l;
    l.exists = !name.empty() && ::fstatat(folder, name.c_str(), &l.st, AT_SYMLINK_NOFOLLOW) == 0;
    return l;
}

bool Is(const Looked& l, dev_t volume, ino_t index) {
    return l.exists && l.st.st_dev == volume && l.st.st_ino == index;
}

void RemoveOrName(int folder, const std::string& shownFolder, const std::string& name,
                  std::vector<std::string>& left) {
    if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
        left.push_back(ShownName(shownFolder, name) + " (" + Reason(errno) + ")");
    }
}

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

std::string RecordName(const std::string& base, std::size_t limit) {
    const std::string plain = "." + base + ".tavlo-commit";
    return plain.size() <= limit ? plain : HelperName(base, "commit-", NameTag(base), limit);
}

bool WriteRecord(int folder, const std::string& name, const std::vector<RecordEntry>& entries,
                 std::string& error) {
    std::string text = kRecordStart;
    for (const RecordEntry& e : entries) {
        AddField(text, e.folder);
        AddField(text, e.name);
        AddField(text, e.temporary);
        AddField(text, e.backup);
        AddField(text, std::to_string(e.volume));
        AddField(text, std::to_string(e.index));
    }
    text += kRecordEnd;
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
    // The record must be on the disk, under its name, before the first move.
    ok = ok && ::fsync(fd) == 0;
    const int failure = errno;
    ::close(fd);
    ok = ok && ::fsync(folder) == 0;
    if (!ok) {
        error = Reason(errno != 0 ? errno : failure);
        ::unlinkat(folder, name.c_str(), 0);
    }
    return ok;
}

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
        // Cut short: the run ended before its first move.
        RemoveOrName(folder, shownFolder, record, left);
        return true;
    }
    const std::size_t n = entries.size();
    std::vector<std::unique_ptr<OpenFolder>> folders;
    std::vector<std::unique_ptr<DestinationLock>> locks;
    for (const RecordEntry& e : entries) {
        folders.push_back(std::make_unique<OpenFolder>());
        folders.back()->fd = ::open(e.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st {};
        if (folders.back()->fd < 0 || ::fstat(folders.back()->fd, &st) != 0) {
            return false;
        }
        const std::string lock = LockName(e.name, NameLimit(folders.back()->fd));
        if (!held(context, st.st_dev, st.st_ino, lock)) {
            locks.push_back(std::make_unique<DestinationLock>(folders.back()->fd, lock));
            bool busy = false;
            std::string error;
            if (!locks.back()->take(false, busy, error, left)) {
                locks.pop_back();
                return false;  // a live run holds it: the record waits for later
            }
        }
    }
    std::vector<Looked> destination(n);
    bool complete = true;
    for (std::size_t i = 0; i < n; ++i) {
        destination[i] = Look(folders[i]->fd, entries[i].name);
        complete = complete && Is(destination[i], entries[i].volume, entries[i].index);
    }
    // A set whose every destination holds its new file is finished; any
    // other is undone, destination by destination, where the destination
    // still holds what this set left there.
    for (std::size_t i = 0; i < n; ++i) {
        const RecordEntry& e = entries[i];
        const int fd = folders[i]->fd;
        const bool isNew = Is(destination[i], e.volume, e.index);
        if (Is(Look(fd, e.temporary), e.volume, e.index)) {
            RemoveOrName(fd, e.folder, e.temporary, left);
        }
        const Looked backup = Look(fd, e.backup);
        if (complete) {
            if (backup.exists) {
                RemoveOrName(fd, e.folder, e.backup, left);
            }
        } else if (backup.exists) {
            const bool sameFile = destination[i].exists &&
                                  destination[i].st.st_dev == backup.st.st_dev &&
                                  destination[i].st.st_ino == backup.st.st_ino;
            if (sameFile) {
                RemoveOrName(fd, e.folder, e.backup, left);
            } else if (!destination[i].exists || isNew) {
                if (::renameat(fd, e.backup.c_str(), fd, e.name.c_str()) != 0) {
                    left.push_back(ShownName(e.folder, e.backup) + " (" + Reason(errno) + ")");
                }
            } else {
                left.push_back(ShownName(e.folder, e.backup) +
                               " (the destination holds a newer file)");
            }
        } else if (e.backup.empty() && isNew) {
            RemoveOrName(fd, e.folder, e.name, left);
        }
    }
    for (const auto& f : folders) {
        ::fsync(f->fd);
    }
    RemoveOrName(folder, shownFolder, record, left);
    return true;
}

}  // namespace posix

namespace {

struct HeldSet {
    std::vector<std::tuple<dev_t, ino_t, std::string>> keys;
};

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

bool RecoverDestinations(const std::vector<std::string>& destinations, std::size_t& recovered,
                         std::vector<std::string>& left, std::string& error) {
    using namespace posix;
    recovered = 0;
    for (const std::string& destination : destinations) {
        std::string target;
        if (!FinalTarget(destination, target, error)) {
            return false;
        }
        OpenFolder folder;
        const std::string folderName = FolderOf(target);
        folder.fd = ::open(folderName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st {};
        if (folder.fd < 0 || ::fstat(folder.fd, &st) != 0) {
            error = Reason(errno);
            return false;
        }
        const std::string name = BaseOf(target);
        const std::size_t limit = NameLimit(folder.fd);
        const std::string record = RecordName(name, limit);
        if (!Look(folder.fd, record).exists) {
            continue;
        }
        HeldSet held;
        held.keys.emplace_back(st.st_dev, st.st_ino, LockName(name, limit));
        DestinationLock lock(folder.fd, std::get<2>(held.keys.back()));
        bool busy = false;
        if (!lock.take(true, busy, error, left)) {
            return false;
        }
        const HoldSignals hold;
        if (Look(folder.fd, record).exists &&
            RecoverRecord(folder.fd, folderName, record, &HeldBySet, &held, left)) {
            ++recovered;
        }
        std::string reason;
        if (!lock.release(reason)) {
            left.push_back(ShownName(folderName, std::get<2>(held.keys.back())) + " (" + reason +
                           ")");
        }
    }
    return true;
}

}  // namespace tavlo::platform
