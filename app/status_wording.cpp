/*
 * Words a processing result for a label of limited room and, separately, in full. The label's
 * outcome comes from OutcomeLabel, which tries candidates on the caller's fits: names whole, then
 * ever shorter names, then a cut at the end. Shortening counts UTF-8 characters through
 * CharacterStarts, so no cut falls inside one. StatusFullText measures nothing and adds the text
 * of the warnings to the outcome.
 */
#include "status_wording.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "tavlo/status_text.h"

namespace {

const CString kEllipsis = "\xE2\x80\xA6";

#ifdef _WIN32
constexpr const char* kPathSeparators = "/\\";
#else
constexpr const char* kPathSeparators = "/";
#endif

// Where each character of UTF-8 text starts, and where the text ends.
std::vector<std::size_t> CharacterStarts(const CString& text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character; every other byte starts one.
        if ((static_cast<unsigned char>(text[i]) & 0xC0U) != 0x80U) {
            starts.push_back(i);
        }
    }
    // This extra entry makes the character count size() - 1 and lets a cut at the very end be
    // looked up like the others.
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
    // One place goes to the ellipsis and the head gets the odd one: abcdefghij with limit 6 keeps
    // 5, head 3 and tail 2, giving abc…ij. A limit of 1 leaves the ellipsis alone.
    const std::size_t kept = limit > 0 ? limit - 1 : 0;
    const std::size_t head = (kept + 1) / 2;
    const std::size_t tail = kept - head;
    return name.substr(0, starts[head]) + kEllipsis + name.substr(starts[count - tail]);
}

CString BaseName(const CString& path) {
    const std::size_t slash = path.find_last_of(kPathSeparators);
    return slash == CString::npos ? path : path.substr(slash + 1);
}

// Every path that the outcome's text names.
std::vector<std::string> PathsOf(const tavlo::ProcessResult& result) {
    std::vector<std::string> paths;
    const auto add = [&paths](const tavlo::StatusMessage& m) {
        for (const std::string* path : {&m.file.path, &m.other.path}) {
            if (!path->empty()) {
                paths.push_back(*path);
            }
        }
        for (const tavlo::StatusFile& f : m.files) {
            paths.push_back(f.path);
        }
    };
    add(result.outcome);
    for (const tavlo::StatusMessage& m : result.additions) {
        add(m);
    }
    return paths;
}

// The outcome in the label's words, its names as short as they must be.
CString OutcomeLabel(const tavlo::ProcessResult& result, const LabelFits& fits) {
    const CString whole = tavlo::OutcomeText(result, tavlo::StatusForm::Dialog);
    if (result.ok || tavlo::ShownAsIs(result.outcome.kind)) {
        return whole;
    }
    const auto named = [&result](std::size_t limit) {
        return tavlo::OutcomeText(result, tavlo::StatusForm::Label,
                                  [limit](const std::string& path) {
                                      return tavlo::ShownPath(ElideMiddle(BaseName(path), limit));
                                  });
    };
    std::size_t longest = 0;
    for (const std::string& path : PathsOf(result)) {
        longest = std::max(longest, CharacterStarts(BaseName(path)).size() - 1);
    }
    // At the longest base name's length no name is elided yet.
    CString shown = named(longest);
    if (fits(shown)) {
        return shown;
    }
    // Long base names give up their middles, a character more each time.
    for (std::size_t limit = longest; limit-- > 1;) {
        // The loop test decrements before the body runs, so a longest of 5 tries 4, 3, 2 and 1; a
        // longest of 0 or 1 tries nothing.
        shown = named(limit);
        if (fits(shown)) {
            return shown;
        }
    }
    // Nothing else is left to shorten: the end goes.
    const std::vector<std::size_t> starts = CharacterStarts(shown);
    std::size_t low = 0;
    std::size_t high = starts.size() - 1;
    while (low < high) {
        // Rounding up lets the search end: with low 4 and high 5, mid is 5, where rounding down
        // would give 4 and a fit would change nothing. The search relies on shorter texts fitting
        // whenever longer ones do.
        const std::size_t mid = (low + high + 1) / 2;
        if (fits(shown.substr(0, starts[mid]) + kEllipsis)) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    // When no cut fits, low is 0 and the ellipsis stands alone.
    return shown.substr(0, starts[low]) + kEllipsis;
}

}  // namespace

CString StatusLabelText(const tavlo::ProcessResult& result, const LabelFits& fits) {
    CString text = OutcomeLabel(result, fits);
    if (!result.warnings.empty()) {
        // Only the first warning gets a place in the label.
        const tavlo::StatusMessage& first = result.warnings.front();
        CString warning = tavlo::MessageText(first, tavlo::StatusForm::Dialog);
        if (!fits(text + '\n' + warning)) {
            // This form is taken without asking fits again.
            warning = tavlo::MessageText(first, tavlo::StatusForm::Nameless);
        }
        text += '\n' + warning;
    }
    return text;
}

CString StatusFullText(const tavlo::ProcessResult& result) {
    CString text = tavlo::OutcomeText(result, tavlo::StatusForm::Dialog);
    const std::string warnings = tavlo::WarningsText(result, tavlo::StatusForm::Dialog);
    if (!warnings.empty()) {
        text += '\n' + warnings;
    }
    return text;
}
