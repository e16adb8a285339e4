// Tavlo's help viewer on Windows, installed as winhlp32.exe beside Tavlo.exe
// so that the Help! button's "winhlp32.exe Tavlo.hlp" finds it first:
// "winhlp32.exe [-n TOPIC] FILE" shows FILE at TOPIC.
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "help_instance.h"
#include "help_text.h"
#include "help_viewer_window.h"
#include "utf16.h"

namespace {

std::wstring FileNamePart(const std::wstring& path) {
    const auto slash = path.find_last_of(L"\\/:");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool ReadWholeFile(const std::wstring& path, std::string& content) {
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (file == nullptr) {
        return false;
    }
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        content.append(buffer, got);
    }
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

// The name as given (Windows compares names without case), else a file of
// that name in the viewer's own folder, where Tavlo ships its help file.
// `path` is the one read.
bool ReadHelpFile(const std::wstring& requested, std::string& content, std::wstring& path) {
    if (requested.empty()) {
        return false;
    }
    path = requested;
    if (ReadWholeFile(path, content)) {
        return true;
    }
    const std::wstring own = ProgramPath();
    const std::wstring folder = own.substr(0, own.size() - FileNamePart(own).size());
    content.clear();
    path = folder + FileNamePart(requested);
    return !folder.empty() && ReadWholeFile(path, content);
}

// The file's name as its folder holds it: F1 asks for the program's name
// in capitals (TAVLO.HLP) and Help! for Tavlo.hlp, and both open one file,
// which the title names alike.
std::wstring NameOnDisk(const std::wstring& path) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return FileNamePart(path);
    }
    FindClose(search);
    return found.cFileName;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int showCommand) {
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> arguments;
    for (int i = 1; words != nullptr && i < count; ++i) {
        arguments.emplace_back(words[i]);
    }
    LocalFree(words);

    HelpRequest request;
    if (arguments.size() >= 2 && arguments[0] == L"-n") {
        request.hasTopic = ParseTopicNumber(Narrow(arguments[1]), request.topic);
        if (!request.hasTopic) {
            request.topic = 0;
        }
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    const std::wstring requested = arguments.empty() ? std::wstring() : arguments[0];
    std::string content;
    std::wstring path;
    if (!ReadHelpFile(requested, content, path)) {
        const std::wstring message = L"Cannot find the help file \"" + requested + L"\".";
        MessageBoxW(nullptr, message.c_str(), L"Help", MB_OK | MB_ICONWARNING);
        return 1;
    }
    HelpInstance helpInstance(path);
    if (helpInstance.HandOver(request)) {
        return 0;
    }
    std::vector<HelpTopic> topics = ParseHelpTopics(content);
    const std::size_t index = TopicIndex(topics, request.topic);
    HelpViewerWindow window(std::move(topics), NameOnDisk(path));
    if (!window.Create(instance, helpInstance.WindowClass(), showCommand, index)) {
        return 1;
    }
    helpInstance.Release();
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageW(window.Handle(), &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return static_cast<int>(message.wParam);
}
