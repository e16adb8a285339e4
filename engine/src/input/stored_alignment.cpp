/*
 * Tells a stored alignment's format from the first non-blank byte within its first 4096, and
 * answers Other when the file cannot be examined or holds only blanks there.
 */
#include "input/stored_alignment.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/input_file.h"

namespace tavlo {

StoredAlignment StoredAlignmentAt(const std::string& path) {
    std::error_code ec;
    try {
        // Through u8string the bytes are taken as UTF-8 on every system, not in the local code
        // page.
        const std::filesystem::path named(std::u8string(path.begin(), path.end()));
        // Checked before opening, since opening a FIFO could wait for a writer.
        if (!std::filesystem::is_regular_file(named, ec)) {
            return StoredAlignment::Other;
        }
    } catch (const std::filesystem::filesystem_error&) {
        return StoredAlignment::Other;
    }
    std::size_t size = 0;
    platform::FileSnapshot opened;
    std::string error;
    std::FILE* file = platform::OpenInput(path, size, opened, error);
    if (file == nullptr) {
        return StoredAlignment::Other;
    }
    std::array<char, 4096> head{};
    const std::size_t got = std::fread(head.data(), 1, head.size(), file);
    std::fclose(file);
    for (std::size_t i = 0; i < got; ++i) {
        const char c = head[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            continue;
        }
        if (c == '>') {
            return StoredAlignment::Fasta;
        }
        // The first non-blank byte decides, so the loop goes on past blanks only.
        return c >= '0' && c <= '9' ? StoredAlignment::Phylip : StoredAlignment::Other;
    }
    return StoredAlignment::Other;
}

}  // namespace tavlo
