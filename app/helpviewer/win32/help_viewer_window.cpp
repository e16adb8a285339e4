/*
 * Runs the viewer's window: a list of topics beside a read-only text box. Create registers the
 * class and makes the window; while that call runs, WindowProc ties the window to its object and
 * OnCreate builds the two controls. After that, a choice in the list and a request sent by
 * WM_COPYDATA both end in ShowTopic, which keeps list, text and title in step. A list row and an
 * index into m_topics are the same number throughout. Destroying the window posts the quit message
 * that ends the program's message loop.
 */
#include "help_viewer_window.h"

#include <algorithm>

#include "utf16.h"

namespace {

constexpr int kTopicListId = 1;
constexpr int kTopicTextId = 2;
// In pixels; Layout never makes the list narrower than this.
constexpr int kListMinWidth = 180;

}  // namespace

HelpViewerWindow::HelpViewerWindow(std::vector<HelpTopic> topics, std::wstring fileName)
    : m_topics(std::move(topics)), m_fileName(std::move(fileName)) {}

// A control does not own the font set with WM_SETFONT, so it is deleted here. The object must
// therefore outlive its window's use of the font.
HelpViewerWindow::~HelpViewerWindow() {
    if (m_textFont != nullptr) {
        DeleteObject(m_textFont);
    }
}

bool HelpViewerWindow::Create(HINSTANCE instance, const std::wstring& windowClass, int showCommand,
                              std::size_t topic) {
    WNDCLASSEXW classInfo{};
    classInfo.cbSize = sizeof(classInfo);
    classInfo.lpfnWndProc = &HelpViewerWindow::WindowProc;
    classInfo.hInstance = instance;
    classInfo.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    // Windows expects a system colour's index plus one here, so that index 0 is not mistaken for
    // no brush.
    classInfo.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    classInfo.lpszClassName = windowClass.c_str();
    if (RegisterClassExW(&classInfo) == 0) {
        return false;
    }
    const std::wstring title = m_fileName + L" - Help";
    // Passing this as the last argument is what lets WindowProc find the object. OnCreate has
    // already run by the time the call returns.
    m_window =
        CreateWindowExW(0, windowClass.c_str(), title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                        CW_USEDEFAULT, 800, 600, nullptr, nullptr, instance, this);
    if (m_window == nullptr) {
        return false;
    }
    // Comes before ShowWindow, so the window first appears with its text in place. Without any
    // topics, the title given above stays.
    ShowTopic(topic);
    ShowWindow(m_window, showCommand);
    UpdateWindow(m_window);
    SetFocus(m_topicList);
    return true;
}

LRESULT CALLBACK HelpViewerWindow::WindowProc(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* self = static_cast<HelpViewerWindow*>(create->lpCreateParams);
        // Set here because the messages handled during creation, OnCreate among them, already use
        // m_window, before CreateWindowExW has returned it to Create.
        self->m_window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<HelpViewerWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Some messages arrive before WM_NCCREATE, when no object is stored yet; they get the default
    // handling.
    if (self == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return self->OnMessage(message, wParam, lParam);
}

LRESULT HelpViewerWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            OnCreate();
            return 0;
        case WM_SIZE:
            Layout();
            return 0;
        case WM_SETFOCUS:
            // The frame itself has no use for the keyboard, so it passes the focus on and the
            // arrow keys move through the topics.
            SetFocus(m_topicList);
            return 0;
        case WM_COMMAND:
            // Windows sends LBN_SELCHANGE for the user's choices, not for LB_SETCURSEL, so
            // ShowTopic can set the selection without being called again from here.
            if (LOWORD(wParam) == kTopicListId && HIWORD(wParam) == LBN_SELCHANGE) {
                const LRESULT row = SendMessageW(m_topicList, LB_GETCURSEL, 0, 0);
                if (row != LB_ERR) {
                    ShowTopic(static_cast<std::size_t>(row));
                }
                return 0;
            }
            break;
        case WM_COPYDATA: {
            HelpRequest request;
            // The data belongs to the sender and is valid only while this message is handled. The
            // result, TRUE or FALSE, goes back to the sender.
            if (!ReadHelpRequest(*reinterpret_cast<const COPYDATASTRUCT*>(lParam), request)) {
                return FALSE;
            }
            Raise(request);
            return TRUE;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(m_window, message, wParam, lParam);
}

void HelpViewerWindow::OnCreate() {
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(m_window, GWLP_HINSTANCE));
    // Both controls start with no size; Layout places them when WM_SIZE arrives. For a child
    // window the menu argument carries the control's ID, which WM_COMMAND reports back.
    m_topicList = CreateWindowExW(
        WS_EX_CLIENTEDGE, L"LISTBOX", nullptr,
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0, 0,
        0, 0, m_window, reinterpret_cast<HMENU>(kTopicListId), instance, nullptr);
    m_topicText = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", nullptr,
                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE |
                                      ES_READONLY | ES_AUTOVSCROLL,
                                  0, 0, 0, 0, m_window, reinterpret_cast<HMENU>(kTopicTextId),
                                  instance, nullptr);
    SendMessageW(m_topicList, WM_SETFONT,
                 reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    // The examples in the topics are columns of characters: a fixed-pitch font
    // keeps them aligned.
    m_textFont = CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             FIXED_PITCH | FF_MODERN, L"Courier New");
    SendMessageW(m_topicText, WM_SETFONT, reinterpret_cast<WPARAM>(m_textFont), FALSE);
    // The list has no LBS_SORT style, so the rows stay in the order of m_topics. Sorting them
    // would make a row select the wrong topic.
    for (const HelpTopic& topic : m_topics) {
        SendMessageW(m_topicList, LB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(Widen(topic.title).c_str()));
    }
}

void HelpViewerWindow::Layout() {
    RECT client{};
    GetClientRect(m_window, &client);
    // A quarter of the width: 200 for a client area 800 wide, but 180 for one of 600, where a
    // quarter is only 150.
    const int listWidth = std::max(kListMinWidth, static_cast<int>(client.right / 4));
    MoveWindow(m_topicList, 0, 0, listWidth, client.bottom, TRUE);
    MoveWindow(m_topicText, listWidth, 0, client.right - listWidth, client.bottom, TRUE);
}

void HelpViewerWindow::ShowTopic(std::size_t index) {
    // Also covers an empty topic list, for which TopicIndex gives 0.
    if (index >= m_topics.size()) {
        SetWindowTextW(m_topicText, L"");
        return;
    }
    const HelpTopic& topic = m_topics[index];
    // Changes nothing when the user chose the row, but is needed when the topic comes from Create
    // or Raise.
    SendMessageW(m_topicList, LB_SETCURSEL, index, 0);
    SetWindowTextW(m_topicText, Widen(PlainHelpText(topic.text)).c_str());
    const std::wstring title = m_fileName + L" - " + Widen(topic.title);
    SetWindowTextW(m_window, title.c_str());
}

void HelpViewerWindow::Raise(const HelpRequest& request) {
    // A request without a topic leaves the current one on show; an unknown number shows the first.
    if (request.hasTopic) {
        ShowTopic(TopicIndex(m_topics, request.topic));
    }
    // Bringing a minimized window to the front does not restore it, so that is done first.
    if (IsIconic(m_window) != FALSE) {
        ShowWindow(m_window, SW_RESTORE);
    }
    SetForegroundWindow(m_window);
    SetFocus(m_topicList);
}
