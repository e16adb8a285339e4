/*
 * Shows message boxes titled with the application's name, or with the program file's name when
 * there is no application object or its name is empty.
 */
#include "message_box.h"

#include "cwinapp.h"
#include "utf16.h"

CString AfxGetAppName() {
    if (const CWinApp* app = AfxGetApp(); app != nullptr && !app->m_pszAppName.empty()) {
        return app->m_pszAppName;
    }
    const std::wstring path = ProgramPath();
    const std::size_t slash = path.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    // Only the last dot counts: C:\Apps\tool.v2.exe gives tool.v2.
    if (const std::size_t dot = name.rfind(L'.'); dot != std::wstring::npos) {
        name.resize(dot);
    }
    return Narrow(name);
}

int AfxMessageBox(const CString& text, UINT type) {
    // Modal over the dialog that is active on this thread, if any.
    return MessageBoxW(GetActiveWindow(), Widen(text).c_str(), Widen(AfxGetAppName()).c_str(),
                       type);
}
