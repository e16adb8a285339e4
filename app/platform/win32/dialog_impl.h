// The Win32 window behind a CDialog: one dialog procedure for every dialog,
// which hands the messages to the dialog's handlers.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "cdialog.h"
#include "cmenu.h"

// Tasks for the dialog's thread. Shared with the threads that post them, so
// that posting after the dialog has ended only drops the task.
struct TaskQueue {
    std::mutex mutex;
    HWND window = nullptr;
    std::deque<std::function<void()>> tasks;
};

struct CDialog::Impl {
    explicit Impl(CDialog& owner);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The dialog whose window this is, or the nearest owner that is one.
    static CDialog* FromWindow(HWND window);

    [[nodiscard]] HWND Item(int id) const;
    // The tooltip text of a control; empty for none.
    [[nodiscard]] CString ToolTipText(int id) const;
    [[nodiscard]] bool ShowsWaitCursor() const { return waitCursorDepth > 0; }
    // Posted tasks are dropped from now on.
    void Ended();

    CDialog& dialog;
    HWND window = nullptr;
    HWND toolTip = nullptr;
    std::unique_ptr<CMenu> systemMenu;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    int waitCursorDepth = 0;
    bool holding = false;
    std::vector<HWND> heldControls;
    HWND focusBeforeHold = nullptr;
    std::shared_ptr<TaskQueue> queue = std::make_shared<TaskQueue>();
    // The message whose handler runs, and whether a base handler left it to
    // the dialog manager.
    UINT currentMessage = 0;
    bool defaultHandling = false;

private:
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    BOOL InitDialog(HWND dialogWindow);
    // True when the dialog or the system menu answered it.
    bool ContextMenu(HWND clicked, LPARAM screenPos);
    void RunTasks();
};

// The message that runs the posted tasks.
inline constexpr UINT kRunTasksMessage = WM_APP + 1;
