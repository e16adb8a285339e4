// Waits until a control of another program's window shows a text, the way a
// screen reader would read it. Usage:
//   window_text.exe TITLE CONTROL_ID TEXT [SECONDS]
//   window_text.exe --menu [SECONDS]
//   window_text.exe --clipboard TEXT [SECONDS]
// Exit 0 when the control shows TEXT in time, with --menu when a popup menu
// is open, with --clipboard when the clipboard holds TEXT (its CR LF line
// ends read as "\n"); 1 otherwise, printing what it saw last.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

std::string Narrow(const std::wstring& wide) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), narrow.data(), size,
                        nullptr, nullptr);
    return narrow;
}

std::wstring ControlText(HWND control) {
    std::wstring text(32768, L'\0');
    // WM_GETTEXT crosses into the other program, GetWindowText would not.
    const LRESULT length =
        SendMessageW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// The class of popup menus, the system menu included.
constexpr const wchar_t* kMenuClass = L"#32768";

bool WaitForMenu(int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    do {
        HWND menu = FindWindowW(kMenuClass, nullptr);
        if (menu != nullptr && IsWindowVisible(menu)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    std::puts("no menu opened");
    return false;
}

// The clipboard's text with LF line ends; empty when it holds none.
std::wstring ClipboardText() {
    std::wstring text;
    if (OpenClipboard(nullptr) == FALSE) {
        return text;
    }
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            for (const wchar_t* at = chars; *at != L'\0'; ++at) {
                if (*at != L'\r') {
                    text += *at;
                }
            }
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// The shell gives "\n" as two characters.
std::wstring Unescaped(const wchar_t* text) {
    std::wstring plain;
    for (const wchar_t* at = text; *at != L'\0'; ++at) {
        if (at[0] == L'\\' && at[1] == L'n') {
            plain += L'\n';
            ++at;
        } else {
            plain += *at;
        }
    }
    return plain;
}

bool WaitForClipboard(const std::wstring& expected, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::wstring seen;
    do {
        seen = ClipboardText();
        if (seen == expected) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    std::printf("the clipboard holds: %s\n", Narrow(seen).c_str());
    return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 2 && std::wstring(argv[1]) == L"--menu") {
        return WaitForMenu(argc > 2 ? std::wcstol(argv[2], nullptr, 10) : 30) ? 0 : 1;
    }
    if (argc >= 3 && std::wstring(argv[1]) == L"--clipboard") {
        return WaitForClipboard(Unescaped(argv[2]),
                                argc > 3 ? std::wcstol(argv[3], nullptr, 10) : 30)
                   ? 0
                   : 1;
    }
    if (argc < 4) {
        std::fputs("usage: window_text TITLE CONTROL_ID TEXT [SECONDS]\n", stderr);
        return 2;
    }
    const std::wstring title = argv[1];
    const int id = std::wcstol(argv[2], nullptr, 10);
    const std::wstring expected = Unescaped(argv[3]);
    const int seconds = argc > 4 ? std::wcstol(argv[4], nullptr, 10) : 30;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::wstring seen;
    bool found = false;
    do {
        if (HWND window = FindWindowW(nullptr, title.c_str())) {
            found = true;
            if (HWND control = GetDlgItem(window, id)) {
                seen = ControlText(control);
                if (seen == expected) {
                    return 0;
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    std::printf("%s\n", found
                            ? ("control " + std::to_string(id) + " shows: " + Narrow(seen)).c_str()
                            : ("no window titled " + Narrow(title)).c_str());
    return 1;
}
