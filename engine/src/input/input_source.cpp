/*
 * Builds the chain of byte sources that an input is read through: the C stream at the bottom, the
 * two bytes looked at replayed in front of it, and an inflating layer on top when those are gzip's
 * magic bytes. Each wrapper takes over the source beneath it, so destroying the outermost one
 * closes a named file, while standard input stays open. Bytes looked at are kept in memory instead
 * of being sought back to, so pipes work as well.
 */
#include "input/input_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/text_chars.h"
#include "input/gzip_source.h"
#include "platform/input_file.h"
#include "platform/stream_io.h"

namespace tavlo {

namespace {

class FileSource final : public InputSource {
public:
    FileSource(std::FILE* file, bool owned) : file_(file), owned_(owned) {}
    ~FileSource() override {
        if (owned_) {
            std::fclose(file_);
        }
    }

    std::size_t read(char* to, std::size_t n) override {
        if (ended_) {
            return 0;
        }
        const std::size_t got = platform::ReadSome(file_, to, n, error_);
        // The end and a failure both give 0, and both are final: later calls return 0 without
        // touching the stream, and error_ keeps its reason.
        if (got == 0) {
            ended_ = true;
        }
        return got;
    }
    [[nodiscard]] const std::string& error() const override { return error_; }

private:
    std::FILE* file_;
    bool owned_;
    bool ended_ = false;
    std::string error_;
};

class PrefixedSource final : public InputSource {
public:
    PrefixedSource(std::string prefix, std::unique_ptr<InputSource> rest)
        : prefix_(std::move(prefix)), rest_(std::move(rest)) {}

    std::size_t read(char* to, std::size_t n) override {
        // A read does not go across the seam: with a 2-byte prefix, a request for 65536 bytes
        // gives 2, and the next call reads from rest_. Callers must take only 0 as the end, not a
        // short read.
        if (taken_ < prefix_.size()) {
            const std::size_t part = std::min(n, prefix_.size() - taken_);
            std::memcpy(to, prefix_.data() + taken_, part);
            taken_ += part;
            if (taken_ == prefix_.size()) {
                // The swap gives the memory back, which clear() need not do; the prefix may be a
                // whole first block.
                std::string().swap(prefix_);
                taken_ = 0;
            }
            return part;
        }
        return rest_ != nullptr ? rest_->read(to, n) : 0;
    }
    [[nodiscard]] const std::string& error() const override {
        return rest_ != nullptr ? rest_->error() : none_;
    }

private:
    std::string prefix_;
    std::size_t taken_ = 0;
    std::unique_ptr<InputSource> rest_;
    std::string none_;
};

constexpr unsigned char kGzipMagic[2] = {0x1f, 0x8b};

// The uncompressed length in a regular gzip file's last four bytes; the file
// is left where it was.
std::size_t TrailerLength(std::FILE* file) {
    const long at = std::ftell(file);
    unsigned char trailer[4] = {};
    const bool read =
        at >= 0 && std::fseek(file, -4, SEEK_END) == 0 && std::fread(trailer, 1, 4, file) == 4;
    // The seek back is tried even when the trailer could not be read, since the caller goes on
    // reading from `at`.
    if (at < 0 || std::fseek(file, at, SEEK_SET) != 0 || !read) {
        return 0;
    }
    // Lowest byte first: 00 00 01 00 gives 65536. Widening before the shift keeps a high top byte
    // from overflowing an int.
    return std::size_t{trailer[0]} | std::size_t{trailer[1]} << 8U |
           std::size_t{trailer[2]} << 16U | std::size_t{trailer[3]} << 24U;
}

}  // namespace

std::unique_ptr<InputSource> Prefixed(std::string prefix, std::unique_ptr<InputSource> rest) {
    return std::make_unique<PrefixedSource>(std::move(prefix), std::move(rest));
}

OpenedInput OpenInput(const std::string& path, std::string& error) {
    OpenedInput opened;
    std::FILE* file = nullptr;
    const bool standard = path == kStandardStream;
    if (standard) {
        file = platform::StandardInput(opened.sizeHint, opened.opened);
    } else {
        // Names are UTF-8, folders refused as "Is a directory", on every system.
        file = platform::OpenInput(path, opened.sizeHint, opened.opened, error);
        if (file == nullptr) {
            return opened;
        }
    }
    if (opened.opened.taken) {
        opened.watched = file;
    }
    auto source = std::make_unique<FileSource>(file, !standard);
    std::setvbuf(file, nullptr, _IONBF, 0);

    // The magic bytes decide, whatever the name says.
    std::string first(2, '\0');
    std::size_t got = 0;
    // A pipe may give one byte at a time, so this asks until it has two or the input ends; an
    // input shorter than that counts as plain.
    while (got < first.size()) {
        const std::size_t part = source->read(first.data() + got, first.size() - got);
        if (part == 0) {
            break;
        }
        got += part;
    }
    first.resize(got);
    opened.gzip = got == 2 && std::memcmp(first.data(), kGzipMagic, 2) == 0;
    opened.source = Prefixed(std::move(first), std::move(source));
    opened.likelyBytes = opened.sizeHint;
    if (opened.gzip) {
        // Gzip's header and trailer take at least 18 bytes, so a shorter file, or an unknown size
        // of 0, is not sought in. This must come before Inflating(), whose thread may already be
        // reading the same stream while the position moves.
        opened.likelyBytes = opened.sizeHint >= 18 ? TrailerLength(file) : 0;
        opened.source = Inflating(std::move(opened.source));
        opened.sizeHint = 0;
    } else if (!standard && opened.sizeHint > 0) {
        // Standard input is left out, as it may be handed over part-way through a file, where
        // offsets would not match.
        opened.file = file;
    }
    return opened;
}

int PeekFirstNonBlank(std::unique_ptr<InputSource>& source) {
    constexpr std::size_t kPiece = std::size_t{1} << 16;
    // A file that starts with more blanks than this is taken for PHYLIP.
    constexpr std::size_t kMostBlanks = std::size_t{1} << 20;
    std::string seen;
    int found = -1;
    while (found < 0 && seen.size() < kMostBlanks) {
        const std::size_t before = seen.size();
        seen.resize(before + kPiece);
        const std::size_t got = source->read(seen.data() + before, kPiece);
        seen.resize(before + got);
        if (got == 0) {
            break;
        }
        for (std::size_t i = before; i < seen.size(); ++i) {
            const char c = seen[i];
            if (!IsWhiteSpace(c)) {
                // Unsigned, so that byte 0xFF gives 255 and is not mistaken for -1.
                found = static_cast<unsigned char>(c);
                break;
            }
        }
    }
    source = Prefixed(std::move(seen), std::move(source));
    return found;
}

}  // namespace tavlo
