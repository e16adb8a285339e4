#include "cfiledialog.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "cdialog.h"
#include "dialog_impl.h"
#include "utf16.h"

namespace {

// "Text files|*.txt|All files|*.*||" as the chooser takes it: pairs
// separated by NULs, ending in two.
std::wstring FilterPairs(const CString& filter) {
    std::wstring pairs = Widen(filter);
    std::replace(pairs.begin(), pairs.end(), L'|', L'\0');
    pairs.append(2, L'\0');
    return pairs;
}

}  // namespace

INT_PTR CFileDialog::DoModal() {
    // Room for the longest path that Windows takes, terminator included.
    std::vector<wchar_t> path(static_cast<std::size_t>(kMaxPath) + 1, L'\0');
    const std::wstring start = Widen(m_fileName);
    if (start.size() < path.size()) {
        std::copy(start.begin(), start.end(), path.begin());
    }
    // Without a filter of its own a chooser offers every file by name, as
    // the Qt chooser does, so that "Files of type" is never empty.
    const std::wstring filter =
        FilterPairs(m_filter.empty() ? CString("All Files (*.*)|*.*") : m_filter);
    const std::wstring defExt = Widen(m_defExt);
    const std::wstring title = Widen(m_title);

    OPENFILENAMEW chooser{};
    chooser.lStructSize = sizeof(chooser);
    chooser.hwndOwner = m_parentWnd != nullptr ? m_parentWnd->GetImpl().window : GetActiveWindow();
    chooser.lpstrFile = path.data();
    chooser.nMaxFile = static_cast<DWORD>(path.size());
    chooser.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
    chooser.lpstrDefExt = defExt.empty() ? nullptr : defExt.c_str();
    chooser.lpstrTitle = title.empty() ? nullptr : title.c_str();
    // Neither chooser insists on an existing file; only saving asks before
    // an existing one is replaced.
    DWORD flags = m_flags | OFN_EXPLORER | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    flags &= ~static_cast<DWORD>(OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_SHOWHELP);
    if (m_openFileDialog) {
        flags &= ~static_cast<DWORD>(OFN_OVERWRITEPROMPT);
    }
    chooser.Flags = flags;
    const auto show = [&] {
        return m_openFileDialog ? GetOpenFileNameW(&chooser) : GetSaveFileNameW(&chooser);
    };
    BOOL chosen = show();
    // A remembered name that the chooser refuses to start from is not
    // offered again, rather than keeping the chooser from opening.
    if (chosen == FALSE && CommDlgExtendedError() == FNERR_INVALIDFILENAME && path[0] != L'\0') {
        std::fill(path.begin(), path.end(), L'\0');
        chosen = show();
    }
    if (chosen == FALSE) {
        if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL) {
            m_fileName.clear();
            return IDABORT;
        }
        return IDCANCEL;
    }
    m_fileName = Narrow(path.data());
    return IDOK;
}
