#include "status_wording.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

namespace {

// The requests that close Tavlo's own refusals, in the fewest clear words.
const std::pair<const char*, const char*> kShortWording[] = {
    {"Please check the name and press 'Process' button again.",
     "Check the name and press Process again."},
    {"Please choose another name and press 'Process' button again.",
     "Choose another name and press Process again."},
    {"Please choose different files and press 'Process' button again.",
     "Choose different files and press Process again."},
    {"Please correct it and press 'Process' button again.", "Correct it and press Process again."},
    {"p-distances file", "p-dist file"},
    {"is not a file and may have received part of its result.", "may hold part of its result."},
};

const CString kEllipsis = "\xE2\x80\xA6";

#ifdef _WIN32
constexpr const char* kPathSeparators = "/\\";
#else
constexpr const char* kPathSeparators = "/";
#endif

void ReplaceAll(CString& text, const CString& from, const CString& to) {
    if (from.empty()) {
        return;
    }
    for (std::size_t at = text.find(from); at != CString::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// Where each character of UTF-8 text starts, and where the text ends.
std::vector<std::size_t> CharacterStarts(const CString& text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0U) != 0x80U) {
            starts.push_back(i);
        }
    }
    starts.push_back(text.size());
    return starts;
}

// A name of more than limit characters keeps its two ends and loses its
// middle to an ellipsis, limit characters in all.
CString ElideMiddle(const CString& name, std::size_t limit) {
    const std::vector<std::size_t> starts = CharacterStarts(name);
    const std::size_t count = starts.size() - 1;
    if (count <= limit) {
        return name;
    }
    const std::size_t kept = limit > 0 ? limit - 1 : 0;
    const std::size_t head = (kept + 1) / 2;
    const std::size_t tail = kept - head;
    return name.substr(0, starts[head]) + kEllipsis + name.substr(starts[count - tail]);
}

CString BaseName(const CString& path) {
    const std::size_t slash = path.find_last_of(kPathSeparators);
    return slash == CString::npos ? path : path.substr(slash + 1);
}

// Longest first, so that a name inside another (the matrix file inside the
// statistics file) is not taken for part of it.
std::vector<CString> PathsInText(const std::vector<CString>& names) {
    std::vector<CString> paths = names;
    if (names.size() == 3) {
        paths.push_back(names[2] + "_stat.txt");
    }
    paths.erase(std::remove(paths.begin(), paths.end(), CString()), paths.end());
    std::stable_sort(paths.begin(), paths.end(),
                     [](const CString& a, const CString& b) { return a.size() > b.size(); });
    return paths;
}

CString Marker(std::size_t i) { return '\x01' + std::to_string(i) + '\x01'; }

// The paths stand aside while the wording changes, so that no wording is
// looked for inside a path, nor a shorter path inside a longer one.
CString MarkPaths(CString text, const std::vector<CString>& paths) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
        ReplaceAll(text, paths[i], Marker(i));
    }
    return text;
}

CString WithNames(CString text, const std::vector<CString>& shown) {
    for (std::size_t i = 0; i < shown.size(); ++i) {
        ReplaceAll(text, Marker(i), shown[i]);
    }
    return text;
}

}  // namespace

CString StatusLabelText(const CString& status, bool succeeded, const std::vector<CString>& names,
                        const LabelFits& fits) {
    const bool ownRefusal =
        !succeeded &&
        std::none_of(names.begin(), names.end(), [](const CString& name) { return name.empty(); });
    if (!ownRefusal) {
        return status;
    }
    const std::vector<CString> paths = PathsInText(names);
    CString text = MarkPaths(status, paths);
    for (const auto& [wordy, brief] : kShortWording) {
        ReplaceAll(text, wordy, brief);
    }
    std::vector<CString> baseNames;
    std::size_t longest = 0;
    for (const CString& path : paths) {
        baseNames.push_back(BaseName(path));
        longest = std::max(longest, CharacterStarts(baseNames.back()).size() - 1);
    }
    CString shown = WithNames(text, baseNames);
    if (fits(shown)) {
        return shown;
    }
    // Long base names give up their middles, a character more each time.
    for (std::size_t limit = longest; limit-- > 1;) {
        std::vector<CString> elided;
        for (const CString& name : baseNames) {
            elided.push_back(ElideMiddle(name, limit));
        }
        shown = WithNames(text, elided);
        if (fits(shown)) {
            return shown;
        }
    }
    // Nothing else is left to shorten: the end goes.
    const std::vector<std::size_t> starts = CharacterStarts(shown);
    std::size_t low = 0;
    std::size_t high = starts.size() - 1;
    while (low < high) {
        const std::size_t mid = (low + high + 1) / 2;
        if (fits(shown.substr(0, starts[mid]) + kEllipsis)) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return shown.substr(0, starts[low]) + kEllipsis;
}
