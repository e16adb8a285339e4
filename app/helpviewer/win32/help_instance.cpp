#include "help_instance.h"

#include <cstdint>

namespace {

constexpr ULONG_PTR kRequestTag = 0x54484c50;  // "THLP"
constexpr DWORD kWaitMs = 10000;
constexpr UINT kAnswerMs = 5000;

struct RequestData {
    std::uint32_t hasTopic;
    std::uint32_t topic;
};

// The file as the system names it (links resolved, letters in one case, as
// Windows compares them), so that two spellings of one file meet.
std::wstring FileIdentity(const std::wstring& path) {
    std::wstring identity;
    const HANDLE file =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        const DWORD length = GetFinalPathNameByHandleW(file, nullptr, 0, 0);
        if (length > 0) {
            identity.resize(length);
            identity.resize(GetFinalPathNameByHandleW(file, identity.data(), length, 0));
        }
        CloseHandle(file);
    }
    if (identity.empty()) {
        const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
        identity.resize(length);
        identity.resize(GetFullPathNameW(path.c_str(), length, identity.data(), nullptr));
    }
    if (identity.empty()) {
        identity = path;
    }
    CharUpperBuffW(identity.data(), static_cast<DWORD>(identity.size()));
    return identity;
}

// A class name holds at most 256 characters and a path more: a 64-bit
// FNV-1a of the name stands for it.
std::wstring IdentityKey(const std::wstring& identity) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const wchar_t c : identity) {
        hash = (hash ^ static_cast<std::uint16_t>(c)) * 1099511628211ULL;
    }
    std::wstring key(16, L'0');
    for (auto digit = key.rbegin(); digit != key.rend(); ++digit, hash >>= 4) {
        *digit = L"0123456789abcdef"[hash & 0xf];
    }
    return key;
}

}  // namespace

HelpInstance::HelpInstance(const std::wstring& helpPath)
    : m_windowClass(L"TavloHelpViewer-" + IdentityKey(FileIdentity(helpPath))) {
    // A viewer that ended without releasing the lock leaves it abandoned,
    // which the next one takes as its own.
    const std::wstring lockName = L"Local\\" + m_windowClass;
    m_lock = CreateMutexW(nullptr, FALSE, lockName.c_str());
    if (m_lock != nullptr) {
        const DWORD waited = WaitForSingleObject(m_lock, kWaitMs);
        m_held = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    }
}

HelpInstance::~HelpInstance() {
    Release();
    if (m_lock != nullptr) {
        CloseHandle(m_lock);
    }
}

bool HelpInstance::HandOver(const HelpRequest& request) const {
    const HWND running = FindWindowW(m_windowClass.c_str(), nullptr);
    if (running == nullptr) {
        return false;
    }
    // Windows lets only the program the user started last take the front;
    // this one passes that on to the running viewer.
    DWORD process = 0;
    GetWindowThreadProcessId(running, &process);
    AllowSetForegroundWindow(process);
    RequestData data{request.hasTopic ? 1U : 0U, request.topic};
    COPYDATASTRUCT message{kRequestTag, sizeof(data), &data};
    DWORD_PTR answer = FALSE;
    return SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&message),
                               SMTO_ABORTIFHUNG, kAnswerMs, &answer) != 0 &&
           answer == TRUE;
}

void HelpInstance::Release() {
    if (m_held) {
        ReleaseMutex(m_lock);
        m_held = false;
    }
}

bool ReadHelpRequest(const COPYDATASTRUCT& data, HelpRequest& request) {
    if (data.dwData != kRequestTag || data.cbData != sizeof(RequestData) ||
        data.lpData == nullptr) {
        return false;
    }
    RequestData received{};
    CopyMemory(&received, data.lpData, sizeof(received));
    request.hasTopic = received.hasTopic != 0;
    request.topic = received.topic;
    return true;
}
