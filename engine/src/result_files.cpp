#include "result_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

namespace tavlo {

namespace fs = std::filesystem;

namespace {

std::string TemporaryNameFor(const std::string& destination, unsigned salt) {
    const fs::path dest(destination);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string suffix;
    for (int i = 0; i < 8; ++i) {
        suffix.push_back(kHex[(salt >> (i * 4)) & 15U]);
    }
    return (dest.parent_path() / ("." + dest.filename().string() + ".tavlo-" + suffix)).string();
}

struct Identity {
    fs::path canonical;
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
};

Identity IdentityOf(const std::string& path) {
    Identity id;
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) {
        absolute = path;
    }
    id.canonical = fs::weakly_canonical(absolute, ec);
    if (ec) {
        id.canonical = absolute.lexically_normal();
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        id.exists = true;
        id.device = st.st_dev;
        id.inode = st.st_ino;
    }
    return id;
}

}  // namespace

PendingFile::~PendingFile() {
    if (!temporary_.empty() && !committed_) {
        std::string ignored;
        writer_.close(ignored);
        std::remove(temporary_.c_str());
    }
}

bool PendingFile::create(const std::string& destination, std::string& error) {
    destination_ = destination;
    if (IsDirectory(destination)) {
        error = std::strerror(EISDIR);
        return false;
    }
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = TemporaryNameFor(destination, random());
        // "x": never reuse a file that is already there.
        std::FILE* file = std::fopen(name.c_str(), "wbx");
        if (file == nullptr) {
            if (errno == EEXIST) {
                continue;
            }
            error = std::strerror(errno);
            return false;
        }
        struct stat st {};
        if (::stat(destination.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            ::fchmod(fileno(file), st.st_mode & 07777);
        }
        temporary_ = std::move(name);
        writer_.attach(file);
        return true;
    }
    error = std::strerror(EEXIST);
    return false;
}

bool PendingFile::finish(std::string& error) { return writer_.close(error); }

bool PendingFile::commit(std::string& error) {
    std::error_code ec;
    fs::rename(temporary_, destination_, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    committed_ = true;
    return true;
}

bool FindSameFile(const std::vector<NamedFile>& files, std::size_t& a, std::size_t& b) {
    std::vector<Identity> ids;
    ids.reserve(files.size());
    for (const NamedFile& f : files) {
        ids.push_back(IdentityOf(f.path));
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        for (std::size_t j = i + 1; j < ids.size(); ++j) {
            const bool sameNode = ids[i].exists && ids[j].exists &&
                                  ids[i].device == ids[j].device && ids[i].inode == ids[j].inode;
            if (sameNode || ids[i].canonical == ids[j].canonical) {
                a = i;
                b = j;
                return true;
            }
        }
    }
    return false;
}

bool IsDirectory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

}  // namespace tavlo
