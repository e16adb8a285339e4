// One viewer for each help file: a viewer started for a file that a running
// viewer shows already hands its request over and ends, and the running one
// comes to the front. The viewers of one file share a window class named
// after the file, so that FindWindow finds the running one.
#pragma once

#include <windows.h>

#include <string>

// A request to a running viewer: come to the front, at a topic if one is set.
struct HelpRequest {
    bool hasTopic = false;
    unsigned topic = 0;
};

// Holds a lock of the file's name from looking for a running viewer until
// this viewer's window exists, so that two viewers started at once never
// both open a window.
class HelpInstance {
public:
    explicit HelpInstance(const std::wstring& helpPath);
    HelpInstance(const HelpInstance&) = delete;
    HelpInstance& operator=(const HelpInstance&) = delete;
    ~HelpInstance();

    [[nodiscard]] const std::wstring& WindowClass() const { return m_windowClass; }

    // True when a running viewer of this file took the request.
    [[nodiscard]] bool HandOver(const HelpRequest& request) const;

    // Lets the next viewer of this file find this one's window.
    void Release();

private:
    std::wstring m_windowClass;
    HANDLE m_lock = nullptr;
    bool m_held = false;
};

// The request that a WM_COPYDATA carries; false when it carries none.
bool ReadHelpRequest(const COPYDATASTRUCT& data, HelpRequest& request);
