/*
 * Takes result files from opening through finishing to a joint commit, and finds two names that
 * mean one file. A PendingFile joins an output to a writer: create() attaches them, finishBehind()
 * hands the finishing to the writer, and finish() collects the result. CommitAll then runs one
 * commit over the files that do not write through and translates its results back to the caller's
 * numbering.
 */
#include "output/result_files.h"

#include <filesystem>
#include <memory>

#include "platform/commit_operations.h"

#include "platform/name_case.h"

namespace tavlo {

namespace fs = std::filesystem;

bool PendingFile::create(const std::string& destination, std::string& error) {
    std::FILE* stream = output_.open(destination, error);
    if (stream == nullptr) {
        return false;
    }
    writer_.attach(stream, !output_.writesThrough());
    // This callback and the one in finishBehind() hold the object's address, so it must stay in
    // place until the writer is done with them.
    writer_.behind([this] { output_.dropReplacedCache(); });
    return true;
}

void PendingFile::finishBehind() {
    // finish() may follow an earlier finishBehind(); the flag keeps the close from being requested
    // twice.
    if (!finishing_) {
        finishing_ = true;
        writer_.closeBehind([this](std::string& error) { return output_.finish(error); });
    }
}

bool PendingFile::finish(std::string& error) {
    finishBehind();
    return writer_.closed(error);
}

CommitOutcome CommitAll(const std::vector<PendingFile*>& files,
                        const std::function<void(std::size_t file)>& waiting) {
    // Files that write through are done; `index` gives each file of the
    // commit its place in `files`.
    std::vector<platform::PendingOutput*> outputs;
    std::vector<std::size_t> index;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!files[i]->writesThrough()) {
            outputs.push_back(&files[i]->output());
            index.push_back(i);
        }
    }
    std::function<void(std::size_t)> tell;
    if (waiting) {
        // `i` counts within the commit: if the second of three files writes through, `index` is
        // {0, 2} and 1 is reported as file 2. The lambda refers to locals, so it is valid only
        // during this call.
        tell = [&waiting, &index](std::size_t i) { waiting(index[i]); };
    }
    CommitOutcome done;
    {
        const std::unique_ptr<platform::CommitOperations> ops =
            platform::CommitOperationsFor(outputs, tell);
        done = RunCommit(*ops);
    }
    auto shown = [](const std::string& name) { return NamedFile{{}, name}.shown(); };
    CommitOutcome outcome = done;
    // The lookup happens even when nothing failed, so done.failed must lie within the commit; with
    // no files in it there is nothing to look up.
    outcome.failed = index.empty() ? 0 : index[done.failed];
    // Files outside the commit keep false and an empty name.
    outcome.replaced.assign(files.size(), false);
    outcome.kept.assign(files.size(), {});
    for (std::size_t k = 0; k < index.size(); ++k) {
        outcome.replaced[index[k]] = done.replaced[k];
        outcome.kept[index[k]] = done.kept[k].empty() ? std::string() : shown(done.kept[k]);
    }
    for (std::string& name : outcome.left) {
        name = shown(name);
    }
    // A reason may name a helper file.
    outcome.error = shown(outcome.error);
    return outcome;
}

std::string NamedFile::shown() const {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(path.size());
    for (const char c : path) {
        // Where char is signed, UTF-8 bytes above 0x7f are negative and would be taken for control
        // characters without this cast.
        const auto u = static_cast<unsigned char>(c);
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

// `canonical` can compare files that do not exist yet; `node` recognises an existing file under
// two names, such as hard links.
struct Identity {
    std::string canonical;  // UTF-8
    platform::FileIdentity node;
};

Identity IdentityOf(const std::string& path) {
    Identity id;
    // Names are UTF-8 on every system; a path made from a plain string would
    // be read in the C library's code page on Windows.
    try {
        const fs::path named(std::u8string(path.begin(), path.end()));
        std::error_code ec;
        fs::path absolute = fs::absolute(named, ec);
        if (ec) {
            absolute = named;
        }
        // Resolves links in the part of the path that exists and only normalises the rest, so an
        // output not yet made still gets a comparable name.
        fs::path canonical = fs::weakly_canonical(absolute, ec);
        if (ec) {
            canonical = absolute.lexically_normal();
        }
        const std::u8string text = canonical.u8string();
        id.canonical.assign(text.begin(), text.end());
    } catch (const fs::filesystem_error&) {
        // Not UTF-8, which Windows cannot hold as a name: compared as given.
        id.canonical = path;
    }
    id.node = platform::IdentityOf(path);
    return id;
}

// Two full paths that differ only in the case of their letters name one file
// where the folder holding the first difference ignores case.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
    // Equal names leave here too, so that `first` is set once the loop has run through.
    if (a.size() != b.size() || a == b) {
        return false;
    }
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    std::size_t first = std::string::npos;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
        if (a[i] != b[i] && first == std::string::npos) {
            first = i;
        }
    }
    // For /data/Out.txt and /data/out.txt the first difference is at 6 and the slash at 5, so the
    // folder asked about is /data, which both paths share.
    const std::size_t slash = a.rfind('/', first);
    if (slash == std::string::npos) {
        return false;
    }
    return platform::FolderIgnoresCase(slash == 0 ? "/" : a.substr(0, slash));
}

}  // namespace

// Reports the first match in list order, with a < b, and leaves both untouched when there is none.
// Identities are taken once per file, before the pairwise loop, as each needs file system calls.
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
            if (sameNode || platform::SameName(ids[i].canonical, ids[j].canonical) ||
                SameIgnoringCase(ids[i].canonical, ids[j].canonical)) {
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
