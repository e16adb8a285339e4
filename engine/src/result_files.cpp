/*
 * Joins an output and its writer into a pending file, commits several together, makes names
 * printable and finds two names that lead to one file. A pending file is created, written,
 * finished and then committed, in that order. FindSameFile resolves each name once and then
 * compares the pairs.
 */
#include "result_files.h"

#include <filesystem>

namespace tavlo {

namespace fs = std::filesystem;

bool PendingFile::create(const std::string& destination, std::string& error) {
    std::FILE* stream = output_.open(destination, error);
    if (stream == nullptr) {
        return false;
    }
    writer_.attach(stream);
    return true;
}

// The writer is closed first, so its last bytes are out before the output is finished. If closing
// fails, output_.finish is not called and error keeps the writer's reason.
bool PendingFile::finish(std::string& error) {
    return writer_.close(error) && output_.finish(error);
}

platform::CommitOutcome CommitAll(const std::vector<PendingFile*>& files) {
    std::vector<platform::PendingOutput*> outputs;
    outputs.reserve(files.size());
    for (PendingFile* f : files) {
        outputs.push_back(&f->output());
    }
    return platform::CommitAll(outputs);
}

std::string NamedFile::shown() const {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(path.size());
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass unchanged, so UTF-8 text stays whole. Byte 0x1b becomes \x1b,
        // its halves 1 and 11 looked up in kHex.
        if (u >= 0x20 && u != 0x7f) {
            text.push_back(c);
        } else if (c == '\n') {
            text += "\\n";
        } else if (c == '\r') {
            text += "\\r";
        } else if (c == '\t') {
            text += "\\t";
        } else {
            text += "\\x";
            text.push_back(kHex[u >> 4U]);
            text.push_back(kHex[u & 15U]);
        }
    }
    return text;
}

namespace {

struct Identity {
    fs::path canonical;
    platform::FileIdentity node;
};

Identity IdentityOf(const std::string& path) {
    Identity id;
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) {
        absolute = path;
    }
    id.canonical = fs::weakly_canonical(absolute, ec);
    // A path that cannot be resolved is still tidied by its text, so a/../b and b compare equal.
    if (ec) {
        id.canonical = absolute.lexically_normal();
    }
    id.node = platform::IdentityOf(path);
    return id;
}

}  // namespace

bool FindSameFile(const std::vector<NamedFile>& files, std::size_t& a, std::size_t& b) {
    std::vector<Identity> ids;
    ids.reserve(files.size());
    for (const NamedFile& f : files) {
        ids.push_back(IdentityOf(f.path));
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        for (std::size_t j = i + 1; j < ids.size(); ++j) {
            const platform::FileIdentity& x = ids[i].node;
            const platform::FileIdentity& y = ids[j].node;
            const bool sameNode =
                x.exists && y.exists && x.volume == y.volume && x.index == y.index;
            // The node finds links to one existing file; the canonical path also matches names not
            // yet on disk, such as out.txt and ./out.txt.
            if (sameNode || ids[i].canonical == ids[j].canonical) {
                a = i;
                b = j;
                return true;
            }
        }
    }
    return false;
}

bool IsDirectory(const std::string& path) { return platform::IsDirectory(path); }

}  // namespace tavlo
