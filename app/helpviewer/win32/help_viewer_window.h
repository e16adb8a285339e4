// The help viewer's window: the topics' titles in a list on the left, the
// chosen topic as plain text on the right, the file and topic in the title.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "help_instance.h"
#include "help_text.h"

class HelpViewerWindow {
public:
    HelpViewerWindow(std::vector<HelpTopic> topics, std::wstring fileName);
    HelpViewerWindow(const HelpViewerWindow&) = delete;
    HelpViewerWindow& operator=(const HelpViewerWindow&) = delete;
    ~HelpViewerWindow();

    bool Create(HINSTANCE instance, const std::wstring& windowClass, int showCommand,
                std::size_t topic);
    [[nodiscard]] HWND Handle() const { return m_window; }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnCreate();
    void Layout();
    void ShowTopic(std::size_t index);
    void Raise(const HelpRequest& request);

    std::vector<HelpTopic> m_topics;
    std::wstring m_fileName;
    HWND m_window = nullptr;
    HWND m_topicList = nullptr;
    HWND m_topicText = nullptr;
    HFONT m_textFont = nullptr;
};
