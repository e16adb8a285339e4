// The main dialog on Win32, driven in-process: the dialog runs modally on a
// thread of its own, and the test sends it messages as the user's keys and
// clicks would, then reads the controls back through Win32.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "align_dlg.h"
#include "dialog_impl.h"
#include "dialog_templates.h"
#include "resource.h"
#include "utf16.h"

namespace {

using namespace std::chrono_literals;

// Tests compare this whole text with the status area, character for character, so it has to change
// together with the program's message. The "Processing..." line stays above the result.
const std::wstring kSuccess = L"Processing...\nNo error. Processed succesfully.";
// Expected when Process is pressed before a name has been chosen.
const std::wstring kAllMissing =
    L"Error: in, out and p-distance file names not defined. Please press the corresponding "
    L"buttons, enter file names and press 'Process' button again.";
// Expected once the in and out names are chosen and the p-distance name is still missing.
const std::wstring kPdistMissing =
    L"Error: p-distances file name not defined. Please correct it and press 'Process' button "
    L"again.";

// A ceiling, not a delay: a wait ends soon after its condition holds, so the full time is spent
// when something has gone wrong.
constexpr auto kTimeout = 30s;

// Waits for a condition, looking again every few milliseconds; false when
// the time is up.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kTimeout) {
    // The steady clock keeps the deadline right even if the system time is changed during the
    // wait.
    const auto end = std::chrono::steady_clock::now() + timeout;
    // The condition is tried before the clock is read, so it is tested at least once, and a
    // condition that already holds costs no sleep.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

std::wstring WindowText(HWND window) {
    // One more character than the reported length leaves room for the terminating null. For a
    // window of this process the text is fetched by a message, so the caller blocks until the
    // dialog's thread answers.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    // GetWindowTextW returns the count copied without the null, so the resize cuts the null off;
    // an empty title gives an empty string.
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring ClassOf(HWND window) {
    // Zeroed, so a failed call yields an empty name; a class name longer than 63 characters would
    // be cut.
    wchar_t name[64] = {};
    GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return name;
}

// The visible top-level window of a thread with this title.
HWND FindThreadWindow(DWORD thread, const std::wstring& title) {
    // Carries the wanted title in and the handle out through the one LPARAM. The callback has to
    // convert to a plain function pointer, so its lambda cannot capture them.
    struct Search {
        const std::wstring* title;
        HWND found;
    } search{&title, nullptr};
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            // A dialog that exists but is still hidden does not match, so a caller is not handed a
            // window before it is shown.
            if (IsWindowVisible(window) && WindowText(window) == *s->title) {
                s->found = window;
                // FALSE ends the enumeration: the first match wins.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Null when the time is up, so callers have to check the result before using it. The condition
// stores the handle as it tests it, and the last look is what is returned.
HWND WaitForWindow(DWORD thread, const std::wstring& title) {
    HWND window = nullptr;
    WaitFor([&] { return (window = FindThreadWindow(thread, title)) != nullptr; });
    return window;
}

// Direct children in Z order, which for a dialog is the order of its template; the About box test
// relies on this when it picks a text by index.
std::vector<std::wstring> ChildTexts(HWND window) {
    std::vector<std::wstring> texts;
    for (HWND at = GetWindow(window, GW_CHILD); at != nullptr; at = GetWindow(at, GW_HWNDNEXT)) {
        texts.push_back(WindowText(at));
    }
    return texts;
}

// The program's file name without folder and extension, which is the title its message boxes
// carry: `C:\t\driver.exe` gives `driver`. With no separator, npos + 1 is 0 and the whole string
// is kept; with no dot, substr takes everything.
std::wstring ProgramName() {
    std::wstring path = ProgramPath();
    path = path.substr(path.find_last_of(L"\\/") + 1);
    return path.substr(0, path.rfind(L'.'));
}

// A Linux path as Windows programs under Wine see it.
std::wstring WindowsPath(const std::string& path) {
    std::wstring wide = Widen(path);
    for (wchar_t& c : wide) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    // The test is made on the original path, because the slashes in the wide copy are backslashes
    // by now. `/home/a` becomes `Z:\home\a`, while a relative path just has its slashes turned.
    return path.starts_with('/') ? L"Z:" + wide : wide;
}

std::string Contents(const std::wstring& path) {
    // Binary mode keeps CR LF as it is on disk, which the golden comparisons depend on. A file
    // that cannot be opened reads as an empty string.
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A dialog run modally on a thread of its own, as the program runs it.
class DialogRun {
public:
    // Starts the thread, then waits in two steps: for the thread's id, without which its windows
    // cannot be searched, and for a visible window with the caption. If either wait runs out,
    // m_window stays null, so each test checks Window() before going on.
    explicit DialogRun(CDialog& dialog, const std::wstring& caption = L"Ormick")
        : m_dialog(dialog), m_thread([this] {
              m_threadId = GetCurrentThreadId();
              m_result = m_dialog.DoModal();
              // Set after m_result: whoever sees true in this atomic may also read the plain
              // m_result.
              m_ended = true;
          }) {
        WaitFor([this] { return m_threadId != 0; });
        m_window = WaitForWindow(m_threadId, caption);
    }
    // Also runs when a failed ASSERT leaves a test early, so a dialog still open is cancelled
    // here. The join has to follow, since destroying a joinable std::thread terminates the
    // program.
    ~DialogRun() {
        if (!m_ended && m_window != nullptr) {
            PostMessageW(m_window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }
        m_thread.join();
    }
    // The thread's lambda holds `this`, so the object must stay where it was built.
    DialogRun(const DialogRun&) = delete;
    DialogRun& operator=(const DialogRun&) = delete;

    [[nodiscard]] HWND Window() const { return m_window; }
    [[nodiscard]] DWORD Thread() const { return m_threadId; }
    [[nodiscard]] HWND Item(int id) const { return GetDlgItem(m_window, id); }
    [[nodiscard]] std::wstring Text(int id) const { return WindowText(Item(id)); }

    // What a click on a push button sends; posted, since the command may
    // open a modal window of its own.
    void Click(int id) const {
        PostMessageW(m_window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(Item(id)));
    }
    // Replaces the whole text rather than adding to it. The call returns after the control has
    // taken the text, so a Click posted next finds it in place.
    void Type(int id, const std::wstring& text) const { SetWindowTextW(Item(id), text.c_str()); }

    // Runs code on the dialog's thread, between its messages, and waits for it.
    bool OnDialogThread(const std::function<void()>& code) const {
        // Shared with the task because this function may time out and return while the task is
        // still queued; the task then still has a live promise to set.
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> finished = done->get_future();
        m_dialog.PostTask([code, done] {
            code();
            done->set_value();
        });
        // False when the dialog's thread did not get to the task in time, for instance because it
        // is stuck in other work.
        return finished.wait_for(kTimeout) == std::future_status::ready;
    }

    // Closes the message box that a command opened, after checking its
    // title and text.
    void AnswerMessageBox(const std::wstring& text) const {
        HWND box = WaitForWindow(m_threadId, ProgramName());
        // A failed ASSERT leaves this helper alone; the calling test carries on with its next
        // line.
        ASSERT_NE(box, nullptr) << "no message box";
        const std::vector<std::wstring> texts = ChildTexts(box);
        // The box's children include its button as well as the message, so the text is looked for
        // among all of them rather than at a fixed place.
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end());
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // Waiting until the box is gone keeps a later search by title from finding this one again.
        EXPECT_TRUE(WaitFor([box] { return IsWindow(box) == FALSE; }));
    }

    // Picks a file in the chooser that a button opens, typed into its name
    // field; gives back the name the chooser started from.
    // Chooses `path`; `type`, when given, gets the chooser's "Files of type".
    std::wstring Choose(int button, const std::wstring& title, const std::wstring& path,
                        std::wstring* type = nullptr) const {
        Click(button);
        HWND chooser = WaitForWindow(m_threadId, title);
        if (chooser == nullptr) {
            ADD_FAILURE() << "no chooser titled " << Narrow(title);
            return {};
        }
        constexpr int kFileNameField = 0x47C;
        // Read before the field is overwritten below, since this is the value handed back.
        const std::wstring startedFrom = WindowText(GetDlgItem(chooser, kFileNameField));
        constexpr int kTypeField = 0x470;
        if (type != nullptr) {
            *type = WindowText(GetDlgItem(chooser, kTypeField));
        }
        // The path is set directly, and OK is then posted, because closing the chooser is work for
        // the dialog's thread.
        SetDlgItemTextW(chooser, kFileNameField, path.c_str());
        PostMessageW(chooser, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // The next step must not start while this chooser is still up and holding the dialog.
        EXPECT_TRUE(WaitFor([chooser] { return IsWindow(chooser) == FALSE; }));
        return startedFrom;
    }

    // False if the dialog is still running after the time-out.
    bool WaitForEnd() const {
        return WaitFor([this] { return m_ended.load(); });
    }
    // Read it after WaitForEnd has returned true; before that the dialog's thread may still have
    // to write it.
    [[nodiscard]] INT_PTR Result() const { return m_result; }

private:
    // Not owned. Tests declare the dialog before its DialogRun, so that it is destroyed after the
    // thread using it has been joined.
    CDialog& m_dialog;
    // Zero means the thread has not started yet; Windows gives no thread the id 0.
    std::atomic<DWORD> m_threadId = 0;
    std::atomic<bool> m_ended = false;
    INT_PTR m_result = 0;
    // Keeps its value after the window is destroyed, which lets tests ask IsWindow whether the
    // dialog is still open.
    HWND m_window = nullptr;
    // Declared last on purpose: members are initialised in the order of declaration, so the fields
    // that the thread writes exist before it starts.
    std::thread m_thread;
};

// Gives each test a directory of its own. The process id and the test's name are both in its name,
// so test programs running side by side do not share files.
class Win32Dialog : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t base[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, base);
        m_dir = std::filesystem::path(base) /
                ("tavlo_dialog_" + std::to_string(GetCurrentProcessId()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override {
        // With an error code the removal does not throw when Windows refuses to delete a file that
        // is still open.
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    [[nodiscard]] std::wstring InDir(const wchar_t* name) const { return (m_dir / name).wstring(); }

    std::filesystem::path m_dir;
};

TEST_F(Win32Dialog, ControlsFollowTheTemplateInDialogUnits) {
    const DialogTemplate& description = TemplateOf(IDD_ALIGN_DIALOG);
    ASSERT_FALSE(description.controls.empty());
    CAlignDlg dlg;
    DialogRun run(dlg);
    ASSERT_NE(run.Window(), nullptr);
    RECT size{0, 0, description.cx, description.cy};
    // Dialog units depend on the dialog's font, so the conversion needs the live window. The
    // template's size is that of the client area, without title bar and border.
    MapDialogRect(run.Window(), &size);
    RECT client{};
    GetClientRect(run.Window(), &client);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);

    // Children and template rows are walked in step: the dialog manager creates the controls in
    // template order, and GW_HWNDNEXT follows the same order.
    HWND at = GetWindow(run.Window(), GW_CHILD);
    for (const TemplateControl& row : description.controls) {
        ASSERT_NE(at, nullptr) << "too few controls";
        SCOPED_TRACE(row.text);
        // The template stores an id in 16 bits, so a label's -1 can come back as 65535; the cast
        // makes it -1 again.
        EXPECT_EQ(static_cast<short>(GetDlgCtrlID(at)), row.id);
        EXPECT_EQ(Narrow(ClassOf(at)), WindowClassOf(row.kind));
        // The edit box shows the initial number of decimal places.
        EXPECT_EQ(Narrow(WindowText(at)), row.kind == "edittext" ? "4" : row.text);
        // The dialog manager maps the position and the size each on its own.
        RECT expected{row.x, row.y, row.cx, row.cy};
        MapDialogRect(run.Window(), &expected);
        // Right and bottom held the mapped width and height up to here. With a base unit 6 pixels
        // wide, x = 5 and cx = 5 each map to 7.5, rounded to 8, so the right edge is at 16;
        // mapping the edge 10 in one go would give 15.
        expected.right += expected.left;
        expected.bottom += expected.top;
        RECT actual{};
        GetWindowRect(at, &actual);
        // From screen to client coordinates, the system in which the template places its controls.
        // The rectangle is passed as its two corner points.
        MapWindowPoints(nullptr, run.Window(), reinterpret_cast<POINT*>(&actual), 2);
        EXPECT_EQ(actual.left, expected.left);
        EXPECT_EQ(actual.top, expected.top);
        EXPECT_EQ(actual.right, expected.right);
        EXPECT_EQ(actual.bottom, expected.bottom);
        at = GetWindow(at, GW_HWNDNEXT);
    }
    EXPECT_EQ(at, nullptr) << "more controls than the template has";
}

TEST_F(Win32Dialog, FocusStartsOnExitAndTabFollowsTheTemplate) {
    CAlignDlg dlg;
    DialogRun run(dlg);
    ASSERT_NE(run.Window(), nullptr);
    // GetFocus knows the calling thread's focus, not the dialog thread's, hence this call with a
    // thread id. It fails unless cbSize is filled in.
    GUITHREADINFO thread{};
    thread.cbSize = sizeof(thread);
    ASSERT_TRUE(GetGUIThreadInfo(run.Thread(), &thread));
    EXPECT_EQ(thread.hwndFocus, run.Item(IDOK));

    // Labels are no tab stops; of the radio group, Windows makes the checked
    // button one, in the group's place.
    const int order[] = {
        IDC_IN_FILE,    IDC_OUT_FILE,   IDC_PROCESS,       IDC_POINT_TO_NORMAL, IDC_HELP_BUTTON,
        IDC_PDIST_FILE, IDC_AS_PERCENT, IDC_AS_SIMILARITY, IDC_DECIMALS,        IDOK};
    // Starts where the focus starts. The list ends with IDOK too, so its ten steps also prove that
    // Tab wraps round to the beginning.
    HWND at = run.Item(IDOK);
    for (const int id : order) {
        at = GetNextDlgTabItem(run.Window(), at, FALSE);
        EXPECT_EQ(GetDlgCtrlID(at), id);
    }
}

TEST_F(Win32Dialog, DataExchangeGoesBothWays) {
    CAlignDlg dlg;
    DialogRun run(dlg);
    ASSERT_NE(run.Window(), nullptr);
    // These starting values reached the controls when the dialog opened; no test code has
    // exchanged data yet.
    EXPECT_EQ(IsDlgButtonChecked(run.Window(), IDC_POINT_TO_NORMAL), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(run.Window(), IDC_NORMAL_TO_POINT), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(run.Window(), IDC_AS_PERCENT), BST_UNCHECKED);
    EXPECT_EQ(run.Text(IDC_DECIMALS), L"4");
    EXPECT_EQ(run.Text(IDC_STATUS), L"");

    // Sent, not posted: the button has changed its state by the time the call returns.
    SendMessageW(run.Item(IDC_NORMAL_TO_POINT), BM_CLICK, 0, 0);
    SendMessageW(run.Item(IDC_AS_SIMILARITY), BM_CLICK, 0, 0);
    // Space and tab around the number are part of the check: the reading skips them and keeps the
    // sign.
    run.Type(IDC_DECIMALS, L" -12\t");
    BOOL read = FALSE;
    // Run on the dialog's thread, which owns the controls and the members the exchange fills.
    ASSERT_TRUE(run.OnDialogThread([&] { read = dlg.UpdateData(TRUE); }));
    EXPECT_TRUE(read);
    // The index of the checked button within its radio group, counted from 0.
    EXPECT_EQ(dlg.m_mode, 1);
    EXPECT_EQ(dlg.m_asPercent, 0);
    EXPECT_EQ(dlg.m_asSimilarity, 1);
    EXPECT_EQ(dlg.m_decimals, -12);
    EXPECT_EQ(IsDlgButtonChecked(run.Window(), IDC_POINT_TO_NORMAL), BST_UNCHECKED);

    // A stored check value outside 0 to 2 clears the box.
    ASSERT_TRUE(run.OnDialogThread([&] {
        dlg.m_mode = 0;
        dlg.m_asPercent = 1;
        dlg.m_asSimilarity = 7;
        dlg.m_decimals = 2147483647;
        dlg.m_status = "two\nlines & more";
        dlg.UpdateData(FALSE);
    }));
    EXPECT_EQ(IsDlgButtonChecked(run.Window(), IDC_POINT_TO_NORMAL), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(run.Window(), IDC_NORMAL_TO_POINT), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(run.Window(), IDC_AS_PERCENT), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(run.Window(), IDC_AS_SIMILARITY), BST_UNCHECKED);
    // The exchange corrects the member as well as the box: the 7 stored above has become 0.
    EXPECT_EQ(dlg.m_asSimilarity, 0);
    EXPECT_EQ(run.Text(IDC_DECIMALS), L"2147483647");
    EXPECT_EQ(run.Text(IDC_STATUS), L"two\nlines & more");
    // Text set at run time shows an "&" as it is.
    EXPECT_NE(GetWindowLongW(run.Item(IDC_STATUS), GWL_STYLE) & SS_NOPREFIX, 0);
}

// One text typed into the box. The value counts for accepted rows; after a refused one the test
// expects the number held before.
struct IntegerRow {
    const wchar_t* text;
    bool accepted;
    int value;
};

TEST_F(Win32Dialog, DecimalPlacesBoxTakesDecimalIntegersOnly) {
    // Blanks and a sign are accepted, and a number too large for an int is held at the nearest
    // limit: 99999999999 reads as INT_MAX. "-0" is refused although "0" is taken.
    const IntegerRow rows[] = {
        {L"7", true, 7},
        {L"\t 0 ", true, 0},
        {L"+15", true, 15},
        {L"99999999999", true, INT_MAX},
        {L"-99999999999", true, INT_MIN},
        {L"-0", false, 0},
        {L"", false, 0},
        {L"1.5", false, 0},
        {L"12abc", false, 0},
        {L"0x10", false, 0},
    };
    CAlignDlg dlg;
    DialogRun run(dlg);
    ASSERT_NE(run.Window(), nullptr);
    for (const IntegerRow& row : rows) {
        SCOPED_TRACE(Narrow(row.text));
        // Put back to 4 for each row, so that a refused text is seen to leave the member alone and
        // not just to repeat the row before.
        ASSERT_TRUE(run.OnDialogThread([&] { dlg.m_decimals = 4; }));
        run.Type(IDC_DECIMALS, row.text);
        BOOL read = TRUE;
        // A refused text keeps UpdateData inside its message box, and OnDialogThread waits for
        // UpdateData. On a second thread that wait leaves the test free to answer the box; done
        // here, it would block until the time-out.
        std::thread exchange([&] { run.OnDialogThread([&] { read = dlg.UpdateData(TRUE); }); });
        if (!row.accepted) {
            run.AnswerMessageBox(L"Please enter an integer.");
        }
        // The join comes before `read` and m_decimals are looked at, since the other thread leads
        // to their being written.
        exchange.join();
        EXPECT_EQ(read != FALSE, row.accepted);
        EXPECT_EQ(dlg.m_decimals, row.accepted ? row.value : 4);
        if (!row.accepted) {
            // The focus goes back into the box with its whole text selected.
            GUITHREADINFO thread{};
            thread.cbSize = sizeof(thread);
            ASSERT_TRUE(GetGUIThreadInfo(run.Thread(), &thread));
            EXPECT_EQ(thread.hwndFocus, run.Item(IDC_DECIMALS));
            // Starts at 1 where 0 is expected, so a message that fills in nothing cannot pass for
            // a selection from the beginning.
            DWORD start = 1;
            DWORD end = 0;
            SendMessageW(run.Item(IDC_DECIMALS), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                         reinterpret_cast<LPARAM>(&end));
            EXPECT_EQ(start, 0U);
            // For "1.5" the selection ends at 3; for the empty text it is 0 to 0.
            EXPECT_EQ(end, std::wstring(row.text).size());
        }
    }
}

TEST_F(Win32Dialog, ExitWithAnInvalidEntryStaysOpenAndEscapeDoesNotRead) {
    CAlignDlg dlg;
    DialogRun run(dlg);
    ASSERT_NE(run.Window(), nullptr);
    run.Type(IDC_DECIMALS, L"x");
    run.Click(IDOK);
    run.AnswerMessageBox(L"Please enter an integer.");
    // The refused number has stopped Exit from closing the dialog.
    EXPECT_NE(IsWindow(run.Window()), FALSE);
    // Escape arrives as the Cancel command.
    PostMessageW(run.Window(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    // "x" is still in the box. Had Cancel read it, a message box would have come up and this wait
    // would run out.
    ASSERT_TRUE(run.WaitForEnd());
    EXPECT_EQ(run.Result(), IDCANCEL);

    // The counterpart with a valid number: Exit reads the box before it closes, so the typed 6 is
    // in the member afterwards.
    CAlignDlg second;
    DialogRun valid(second);
    ASSERT_NE(valid.Window(), nullptr);
    valid.Type(IDC_DECIMALS, L"6");
    valid.Click(IDOK);
    ASSERT_TRUE(valid.WaitForEnd());
    EXPECT_EQ(valid.Result(), IDOK);
    EXPECT_EQ(second.m_decimals, 6);
}

// The decimal places box shows the largest number it takes whole.
TEST_F(Win32Dialog, DecimalsBoxShowsThreeDigits) {
    CAlignDlg dlg;
    DialogRun run(dlg);
    ASSERT_NE(run.Window(), nullptr);
    run.Type(IDC_DECIMALS, L"508");
    const HWND box = run.Item(IDC_DECIMALS);
    // The position of the first character, packed as two 16-bit halves. It can be negative when
    // the text is scrolled, so the halves are cast to short: 65532 means -4.
    const LRESULT first = SendMessageW(box, EM_POSFROMCHAR, 0, 0);
    // A fresh device context has the system's default font, so the box's own font is selected
    // before the text is measured.
    const auto font = reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0));
    HDC dc = GetDC(box);
    const HGDIOBJ was = SelectObject(dc, font);
    SIZE text{};
    GetTextExtentPoint32W(dc, L"508", 3, &text);
    // The old font goes back in before the context is released, so the context does not keep the
    // control's font selected.
    SelectObject(dc, was);
    ReleaseDC(box, dc);
    RECT client{};
    GetClientRect(box, &client);
    EXPECT_LE(static_cast<short>(LOWORD(first)) + text.cx, client.right)
        << "first at " << static_cast<short>(LOWORD(first)) << ", text " << text.cx << " of "
        << client.right;
}

// Process with a number that is no integer runs nothing: the typed text
// stays in the box, selected, as it does after Enter.
TEST_F(Win32Dialog, ProcessWithAnInvalidEntryRunsNothing) {
    CAlignDlg dlg;
    DialogRun run(dlg);
    ASSERT_NE(run.Window(), nullptr);
    const std::wstring in = WindowsPath(TAVLO_EXAMPLES_DIR "/three.phy");
    const std::wstring out = InDir(L"out.phy");
    const std::wstring pdist = InDir(L"dist");
    std::wstring type;
    EXPECT_EQ(run.Choose(IDC_IN_FILE, L"Open alignment", in, &type), L"");
    // Every chooser offers all files by name, as on Linux.
    EXPECT_EQ(type, L"All Files (*.*)");
    EXPECT_EQ(run.Choose(IDC_OUT_FILE, L"Save converted alignment", out), L"");
    // The save chooser offers the name chosen last.
    EXPECT_EQ(run.Choose(IDC_PDIST_FILE, L"Save distance matrix", pdist, &type), L"out.phy");
    EXPECT_EQ(type, L"All Files (*.*)");
    run.Type(IDC_DECIMALS, L"7x");
    run.Click(IDC_PROCESS);
    run.AnswerMessageBox(L"Please enter an integer.");
    // The message box may be gone a moment before the dialog's thread has set the focus, so this
    // is polled rather than read once.
    EXPECT_TRUE(WaitFor([&] {
        GUITHREADINFO thread{};
        thread.cbSize = sizeof(thread);
        return GetGUIThreadInfo(run.Thread(), &thread) != FALSE &&
               thread.hwndFocus == run.Item(IDC_DECIMALS);
    }));
    EXPECT_EQ(run.Text(IDC_DECIMALS), L"7x");
    DWORD start = 1;
    DWORD end = 0;
    SendMessageW(run.Item(IDC_DECIMALS), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0U);
    // Both characters of "7x" are selected, ready to be typed over.
    EXPECT_EQ(end, 2U);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(std::filesystem::exists(pdist));
    // The refusal must not leave the dialog in the state of a running process, in which this
    // button is disabled.
    EXPECT_NE(IsWindowEnabled(run.Item(IDC_PROCESS)), FALSE);
}

TEST_F(Win32Dialog, ProcessWithMissingNamesShowsTheirMessage) {
    CAlignDlg dlg;
    DialogRun run(dlg);
    ASSERT_NE(run.Window(), nullptr);
    run.Click(IDC_PROCESS);
    // The click is posted and the answer comes later, so the status is polled.
    EXPECT_TRUE(WaitFor([&] { return run.Text(IDC_STATUS) == kAllMissing; }))
        << Narrow(run.Text(IDC_STATUS));
    EXPECT_NE(IsWindowEnabled(run.Item(IDC_PROCESS)), FALSE);

    const std::wstring in = WindowsPath(TAVLO_EXAMPLES_DIR "/three.phy");
    const std::wstring out = InDir(L"out.phy");
    EXPECT_EQ(run.Choose(IDC_IN_FILE, L"Open alignment", in), L"");
    EXPECT_EQ(run.Choose(IDC_OUT_FILE, L"Save converted alignment", out), L"");
    EXPECT_EQ(Narrow(Widen(dlg.m_inFile)), Narrow(in));
    // With two of the three names chosen the message names the missing one alone.
    run.Click(IDC_PROCESS);
    EXPECT_TRUE(WaitFor([&] { return run.Text(IDC_STATUS) == kPdistMissing; }))
        << Narrow(run.Text(IDC_STATUS));
    // Nothing is written until every name is there, not even the Out file, whose name is known.
    EXPECT_FALSE(std::filesystem::exists(out));
    // The chosen paths are the buttons' tooltips.
    CString tip;
    ASSERT_TRUE(run.OnDialogThread([&] { tip = dlg.GetImpl().ToolTipText(IDC_OUT_FILE); }));
    EXPECT_EQ(Widen(tip), out);
    ASSERT_TRUE(run.OnDialogThread([&] { tip = dlg.GetImpl().ToolTipText(IDC_PDIST_FILE); }));
    EXPECT_EQ(tip, "No file chosen");
}

// An Out file that holds the other format is kept; the advice is what the
// dialog's user can do, not a command-line option.
TEST_F(Win32Dialog, OutfileHoldingTheOtherFormatIsKeptWithTheDialogsAdvice) {
    CAlignDlg dlg;
    DialogRun run(dlg);
    ASSERT_NE(run.Window(), nullptr);
    const std::wstring out = InDir(L"mine.fa");
    run.Choose(IDC_IN_FILE, L"Open alignment", WindowsPath(TAVLO_EXAMPLES_DIR "/three.phy"));
    run.Choose(IDC_OUT_FILE, L"Save converted alignment", out);
    run.Choose(IDC_PDIST_FILE, L"Save distance matrix", InDir(L"dist"));
    const std::string fasta = ">Alpha\nACGT\n>Beta\nACGA\n";
    // Written after the name was chosen, so the save chooser met a name that did not exist yet.
    // The temporary stream closes at the end of this statement, which puts the bytes on disk
    // before Process is clicked.
    std::ofstream(std::filesystem::path(out), std::ios::binary) << fasta;
    run.Click(IDC_PROCESS);
    // The status area words the advice shorter.
    const std::wstring advice = L"PHYLIP text. Choose another name and press Process again.";
    EXPECT_TRUE(WaitFor([&] { return run.Text(IDC_STATUS).ends_with(advice); }))
        << Narrow(run.Text(IDC_STATUS));
    // Command-line options begin with two hyphens, so none may appear in the text.
    EXPECT_EQ(run.Text(IDC_STATUS).find(L"--"), std::wstring::npos);
    // Byte for byte what was there before the run.
    EXPECT_EQ(Contents(out), fasta);
    EXPECT_FALSE(std::filesystem::exists(InDir(L"dist")));
}

// A golden file as the Windows build writes it: with CR LF line ends.
std::string GoldenWithCrLf(const char* name) {
    const std::string text = Contents(Widen(TAVLO_DIALOG_DATA_DIR "/" + std::string(name)));
    std::string crlf;
    for (const char c : text) {
        // "a\nb\n" becomes "a\r\nb\r\n". The golden files have to be stored with plain LF: a CR
        // already there would be doubled.
        if (c == '\n') {
            crlf += '\r';
        }
        crlf += c;
    }
    return crlf;
}

// One run's settings with the files it has to produce. The statistics file has no field here,
// because the rows share one expected file.
struct SettingsRow {
    const char* in;
    int modeButton;
    bool asPercent;
    bool asSimilarity;
    const wchar_t* decimals;
    const char* goldenOut;
    const char* goldenDist;
};

// Each row's settings are entered through the controls; the three files
// must match the golden files, so that a setting lost or mixed up on its
// way from the controls to the run shows here.
TEST_F(Win32Dialog, ProcessWritesWhatTheSettingsAsk) {
    const SettingsRow rows[] = {
        {"example.phy", IDC_NORMAL_TO_POINT, false, false, L"4", "example.point.phy",
         "example.dist"},
        {"example.point.phy", IDC_POINT_TO_NORMAL, true, false, L"2", "example.phy",
         "example.pct2.dist"},
        {"example.phy", IDC_NORMAL_TO_POINT, true, true, L"6", "example.point.phy",
         "example.sim_pct6.dist"},
    };
    for (const SettingsRow& row : rows) {
        SCOPED_TRACE(testing::Message() << row.in << " to " << row.goldenDist);
        const std::wstring out = InDir(L"dlg.out");
        const std::wstring dist = InDir(L"dlg.dist");
        std::error_code ignored;
        // The rows share the test's directory. Without this a run that wrote nothing could pass on
        // the files of the row before.
        for (const std::wstring& old : {out, dist, dist + L"_stat.txt"}) {
            std::filesystem::remove(old, ignored);
        }
        // A new dialog for each row starts from the default settings, so no row inherits a choice
        // from the last.
        CAlignDlg dlg;
        DialogRun run(dlg);
        ASSERT_NE(run.Window(), nullptr);
        run.Choose(IDC_IN_FILE, L"Open alignment",
                   WindowsPath(TAVLO_DIALOG_DATA_DIR "/" + std::string(row.in)));
        run.Choose(IDC_OUT_FILE, L"Save converted alignment", out);
        // The save chooser is shared: it starts from the name chosen last.
        EXPECT_EQ(run.Choose(IDC_PDIST_FILE, L"Save distance matrix", dist), L"dlg.out");
        SendMessageW(run.Item(row.modeButton), BM_CLICK, 0, 0);
        for (const auto& [id, wanted] : {std::pair{IDC_AS_PERCENT, row.asPercent},
                                         std::pair{IDC_AS_SIMILARITY, row.asSimilarity}}) {
            // A click toggles a check box, so it is sent when the box differs from what the row
            // wants. In the first row neither box needs one.
            if ((IsDlgButtonChecked(run.Window(), id) == BST_CHECKED) != wanted) {
                SendMessageW(run.Item(id), BM_CLICK, 0, 0);
            }
            EXPECT_EQ(IsDlgButtonChecked(run.Window(), id) == BST_CHECKED, wanted);
        }
        run.Type(IDC_DECIMALS, row.decimals);
        run.Click(IDC_PROCESS);
        // The files are complete when the success text appears; comparing right after the click
        // would race with the run.
        EXPECT_TRUE(WaitFor([&] { return run.Text(IDC_STATUS) == kSuccess; }))
            << Narrow(run.Text(IDC_STATUS));
        // The statistics file's name is made from the distance file's by adding `_stat.txt`.
        for (const auto& [mine, golden] :
             {std::pair{out, row.goldenOut}, std::pair{dist, row.goldenDist},
              std::pair{dist + L"_stat.txt", "example.dist_stat.txt"}}) {
            SCOPED_TRACE(golden);
            EXPECT_EQ(Contents(mine), GoldenWithCrLf(golden));
        }
    }
}

// A run that lasts until the test lets it end.
class HeldRunDlg : public CAlignDlg {
public:
    // Set by the test to let the run go on. A promise gives out its future once, so each dialog
    // object can hold a single run.
    std::promise<void> release;
    // Set just before the wait, so true tells the test that the run is under way and held.
    std::atomic<bool> started = false;

protected:
    tavlo::ProcessResult RunProcess(const std::string& inFile, const std::string& outFile,
                                    const std::string& pdistFile,
                                    const tavlo::ProcessSettings& settings,
                                    const tavlo::RunOptions& options) override {
        started = true;
        release.get_future().wait();
        // Once released, the normal run takes place with the arguments unchanged.
        return CAlignDlg::RunProcess(inFile, outFile, pdistFile, settings, options);
    }
};

TEST_F(Win32Dialog, RunHoldsTheControlsAndEscapeClosesWhenItEnds) {
    HeldRunDlg dlg;
    DialogRun run(dlg);
    ASSERT_NE(run.Window(), nullptr);
    run.Click(IDC_PROCESS);
    ASSERT_TRUE(WaitFor([&] { return dlg.started.load(); }));
    // An empty task as a barrier: `started` may turn true while the dialog is still handling the
    // click. Tasks run between messages, so once this one is done the controls are in their held
    // state.
    ASSERT_TRUE(run.OnDialogThread([] {}));
    EXPECT_EQ(run.Text(IDC_STATUS), L"Processing...");
    for (const int id : {IDOK, IDC_IN_FILE, IDC_PROCESS, IDC_NORMAL_TO_POINT, IDC_DECIMALS}) {
        EXPECT_EQ(IsWindowEnabled(run.Item(id)), FALSE) << id;
    }
    EXPECT_NE(IsWindowEnabled(run.Item(IDC_STATUS)), FALSE);
    bool waiting = false;
    ASSERT_TRUE(run.OnDialogThread([&] { waiting = dlg.GetImpl().ShowsWaitCursor(); }));
    EXPECT_TRUE(waiting);
    // Exit is held; Escape, pressed where the focus is, asks to close once
    // the run has ended.
    run.Click(IDOK);
    GUITHREADINFO thread{};
    thread.cbSize = sizeof(thread);
    ASSERT_TRUE(GetGUIThreadInfo(run.Thread(), &thread));
    // With its controls disabled, the dialog window itself has the focus, and the key has to go
    // there.
    EXPECT_EQ(thread.hwndFocus, run.Window());
    // Posted as a key, not as the Cancel command, so that it passes through the dialog's own
    // message handling as a pressed Escape does.
    PostMessageW(thread.hwndFocus, WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_TRUE(WaitFor([&] {
        return run.Text(IDC_STATUS) == L"Processing...\nTavlo closes when the run ends.";
    })) << Narrow(run.Text(IDC_STATUS));
    // The request to close is noted, but the window stays while the run is held.
    EXPECT_NE(IsWindow(run.Window()), FALSE);
    dlg.release.set_value();
    ASSERT_TRUE(run.WaitForEnd());
    // IDCANCEL and not IDOK: the dialog closed on Escape, and the earlier click on Exit had no
    // effect.
    EXPECT_EQ(run.Result(), IDCANCEL);
    EXPECT_FALSE(dlg.GetImpl().ShowsWaitCursor());
}

TEST_F(Win32Dialog, TaskPostedAfterTheDialogEndedIsFreedNotRun) {
    CAlignDlg dlg;
    {
        // Leaving this block cancels the dialog and joins its thread, so the task below is posted
        // to a dialog that has ended.
        DialogRun run(dlg);
        ASSERT_NE(run.Window(), nullptr);
    }
    auto token = std::make_shared<int>(0);
    bool ran = false;
    dlg.PostTask([token, &ran] { ran = true; });
    // The task held a copy of the token. A count of 1 shows that the copy, and the task with it,
    // has been destroyed.
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_FALSE(ran);
}

TEST_F(Win32Dialog, SystemMenuOpensTheAboutBox) {
    CAlignDlg dlg;
    DialogRun run(dlg);
    ASSERT_NE(run.Window(), nullptr);
    // FALSE asks for the window's own copy of the menu, the one that carries added entries; TRUE
    // would reset it to the default.
    HMENU menu = GetSystemMenu(run.Window(), FALSE);
    const int count = GetMenuItemCount(menu);
    // The two entries looked at below are the last ones, a separator and the About command.
    ASSERT_GE(count, 2);
    wchar_t text[64] = {};
    GetMenuStringW(menu, static_cast<UINT>(count - 1), text, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(text), L"&About Tavlo...");
    EXPECT_EQ(GetMenuItemID(menu, count - 1), IDM_ABOUTBOX);
    EXPECT_NE(GetMenuState(menu, static_cast<UINT>(count - 2), MF_BYPOSITION) & MF_SEPARATOR, 0U);

    // The low four bits of a system command are the platform's.
    for (const WPARAM command : {WPARAM{IDM_ABOUTBOX}, WPARAM{IDM_ABOUTBOX | 0x3}}) {
        // The second command differs in its low bits and must open the same box, which holds if
        // those bits are masked before the comparison.
        PostMessageW(run.Window(), WM_SYSCOMMAND, command, 0);
        HWND about = WaitForWindow(run.Thread(), L"About Tavlo");
        ASSERT_NE(about, nullptr) << command;
        // An owned window stays above its owner, so the box cannot slip behind the main dialog.
        EXPECT_EQ(GetWindow(about, GW_OWNER), run.Window());
        const std::vector<std::wstring> texts = ChildTexts(about);
        ASSERT_EQ(texts.size(), 3U);
        EXPECT_EQ(texts[2], L"OK");
        // Centred over the main dialog.
        RECT main{};
        RECT box{};
        GetWindowRect(run.Window(), &main);
        GetWindowRect(about, &box);
        // The sum of two edges is twice the centre, which avoids halving; a difference of 2 thus
        // allows one pixel. Edges 100 and 500 against 200 and 401 give 600 and 601, which passes.
        EXPECT_LE(std::abs((main.left + main.right) - (box.left + box.right)), 2);
        EXPECT_LE(std::abs((main.top + main.bottom) - (box.top + box.bottom)), 2);
        PostMessageW(about, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // The second round searches for the same title, so the first box has to be gone by then.
        EXPECT_TRUE(WaitFor([about] { return IsWindow(about) == FALSE; }));
    }
    // Closing the About box must leave the main dialog open.
    EXPECT_NE(IsWindow(run.Window()), FALSE);
}

}  // namespace
