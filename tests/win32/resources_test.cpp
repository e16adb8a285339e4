// The resources linked into this test are the ones Tavlo.exe carries: the
// dialog templates are read back from the compiled resource, control by
// control, in dialog units, and compared with the dialogs' tables.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

namespace {

struct Control {
    int id;
    std::wstring windowClass;  // "button", "edit" or "static"
    std::wstring text;
    DWORD style;  // without WS_CHILD and WS_VISIBLE
    short x, y, cx, cy;
};

struct Template {
    DWORD style = 0;
    DWORD exStyle = 0;
    short cx = 0, cy = 0;
    std::wstring caption;
    WORD points = 0;
    std::wstring font;
    std::vector<Control> controls;
};

class Reader {
public:
    explicit Reader(const BYTE* at) : m_begin(at), m_at(at) {}
    template <typename T>
    T Take() {
        T value;
        std::memcpy(&value, m_at, sizeof(T));
        m_at += sizeof(T);
        return value;
    }
    // A string, or 0xFFFF and a number, given back as "#number".
    std::wstring NameOrNumber() {
        if (Peek() == 0xFFFF) {
            Take<WORD>();
            return L"#" + std::to_wstring(Take<WORD>());
        }
        std::wstring text;
        for (WORD c = Take<WORD>(); c != 0; c = Take<WORD>()) {
            text += static_cast<wchar_t>(c);
        }
        return text;
    }
    void AlignToDword() {
        while ((m_at - m_begin) % 4 != 0) {
            ++m_at;
        }
    }
    void Skip(std::size_t bytes) { m_at += bytes; }

private:
    WORD Peek() const {
        WORD value;
        std::memcpy(&value, m_at, sizeof(value));
        return value;
    }
    const BYTE* m_begin;
    const BYTE* m_at;
};

// A template names the standard classes by number or by name; Windows takes
// either.
std::wstring ClassName(const std::wstring& stored) {
    if (stored == L"#128") {
        return L"button";
    }
    if (stored == L"#129") {
        return L"edit";
    }
    if (stored == L"#130") {
        return L"static";
    }
    std::wstring lower;
    for (const wchar_t c : stored) {
        lower += static_cast<wchar_t>(towlower(c));
    }
    return lower;
}

const BYTE* ResourceBytes(int id, LPCWSTR type) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), type);
    if (found == nullptr) {
        return nullptr;
    }
    return static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
}

Template ReadDialog(int id) {
    Template dialog;
    const BYTE* bytes = ResourceBytes(id, MAKEINTRESOURCEW(5));  // RT_DIALOG
    if (bytes == nullptr) {
        ADD_FAILURE() << "no dialog template " << id;
        return dialog;
    }
    Reader in(bytes);
    EXPECT_EQ(in.Take<WORD>(), 1);       // version of the extended template
    EXPECT_EQ(in.Take<WORD>(), 0xFFFF);  // its signature
    in.Take<DWORD>();                    // help context
    dialog.exStyle = in.Take<DWORD>();
    dialog.style = in.Take<DWORD>();
    const WORD count = in.Take<WORD>();
    in.Take<short>();
    in.Take<short>();
    dialog.cx = in.Take<short>();
    dialog.cy = in.Take<short>();
    EXPECT_EQ(in.NameOrNumber(), L"");  // no menu
    EXPECT_EQ(in.NameOrNumber(), L"");  // the standard dialog class
    dialog.caption = in.NameOrNumber();
    if ((dialog.style & DS_SETFONT) != 0) {
        dialog.points = in.Take<WORD>();
        in.Take<WORD>();
        in.Take<BYTE>();
        in.Take<BYTE>();
        dialog.font = in.NameOrNumber();
    }
    for (WORD i = 0; i < count; ++i) {
        in.AlignToDword();
        Control control{};
        in.Take<DWORD>();
        in.Take<DWORD>();
        control.style = in.Take<DWORD>() & ~(WS_CHILD | WS_VISIBLE);
        control.x = in.Take<short>();
        control.y = in.Take<short>();
        control.cx = in.Take<short>();
        control.cy = in.Take<short>();
        control.id = static_cast<int>(in.Take<DWORD>());
        control.windowClass = ClassName(in.NameOrNumber());
        control.text = in.NameOrNumber();
        in.Skip(in.Take<WORD>());
        dialog.controls.push_back(control);
    }
    return dialog;
}

const std::wstring kButton = L"button";
const std::wstring kEdit = L"edit";
const std::wstring kStatic = L"static";

void ExpectControls(const Template& dialog, const std::vector<Control>& expected) {
    ASSERT_EQ(dialog.controls.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Control& got = dialog.controls[i];
        const Control& want = expected[i];
        SCOPED_TRACE(testing::Message() << "control " << i << " (id " << want.id << ")");
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.windowClass, want.windowClass);
        EXPECT_EQ(got.text, want.text);
        EXPECT_EQ(got.style, want.style);
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.cx, want.cx);
        EXPECT_EQ(got.cy, want.cy);
    }
}

TEST(Win32Resources, MainDialogTemplate) {
    const Template dialog = ReadDialog(102);
    EXPECT_EQ(dialog.caption, L"Ormick");
    EXPECT_EQ(dialog.cx, 197);
    EXPECT_EQ(dialog.cy, 146);
    EXPECT_EQ(dialog.points, 8);
    EXPECT_EQ(dialog.font, L"MS Sans Serif");
    EXPECT_EQ(dialog.style, static_cast<DWORD>(DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP |
                                               WS_VISIBLE | WS_CAPTION | WS_SYSMENU));
    EXPECT_EQ(dialog.exStyle, static_cast<DWORD>(WS_EX_APPWINDOW));
    const DWORD tab = WS_TABSTOP;
    ExpectControls(
        dialog, {
                    {1, kButton, L"&Exit", BS_DEFPUSHBUTTON | tab, 120, 128, 50, 14},
                    {1001, kButton, L"&In file", BS_PUSHBUTTON | tab, 23, 5, 50, 15},
                    {1002, kButton, L"&Out file", BS_PUSHBUTTON | tab, 23, 25, 50, 14},
                    {1003, kStatic, L"", SS_LEFT | WS_GROUP, 14, 97, 169, 27},
                    {1004, kButton, L"&Process", BS_PUSHBUTTON | tab, 120, 5, 50, 14},
                    {1005, kButton, L"Poin&t to normal format", BS_AUTORADIOBUTTON | WS_GROUP, 17,
                     50, 84, 10},
                    {1006, kButton, L"&Normal to point format", BS_AUTORADIOBUTTON, 17, 63, 82, 10},
                    {-1, kButton, L"", BS_GROUPBOX, 13, 44, 90, 30},
                    {1007, kButton, L"&Help!", BS_PUSHBUTTON | tab, 25, 128, 50, 14},
                    {1009, kButton, L"p-&dist file", BS_PUSHBUTTON | tab, 120, 26, 50, 14},
                    {1010, kButton, L"&as percent?", BS_AUTOCHECKBOX | tab, 121, 48, 53, 10},
                    {1011, kButton, L"as &similarity?", BS_AUTOCHECKBOX | tab, 121, 62, 55, 10},
                    {1013, kEdit, L"", ES_LEFT | WS_BORDER | ES_AUTOHSCROLL | tab, 66, 78, 14, 13},
                    {-1, kStatic, L"Decimal places:", SS_LEFT | WS_GROUP, 13, 80, 51, 8},
                });
}

TEST(Win32Resources, AboutBoxTemplate) {
    const Template dialog = ReadDialog(100);
    EXPECT_EQ(dialog.caption, L"About Tavlo");
    EXPECT_EQ(dialog.cx, 235);
    EXPECT_EQ(dialog.cy, 66);
    EXPECT_EQ(dialog.points, 8);
    EXPECT_EQ(dialog.font, L"MS Sans Serif");
    EXPECT_EQ(dialog.style, static_cast<DWORD>(DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP |
                                               WS_CAPTION | WS_SYSMENU));
    EXPECT_EQ(dialog.exStyle, 0u);
    ASSERT_EQ(dialog.controls.size(), 3u);
    const Control& credits = dialog.controls[1];
    EXPECT_TRUE(credits.text.starts_with(L"Tavlo Version 1.0.0.1\n")) << "credits text";
    ExpectControls(
        dialog, {
                    {-1, kStatic, L"#128", SS_ICON, 10, 22, 20, 20},
                    {-1, kStatic, credits.text, SS_LEFT, 40, 22, 100, 35},
                    {1, kButton, L"OK", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 178, 23, 50, 14},
                });
}

TEST(Win32Resources, SystemMenuString) {
    wchar_t text[64] = {};
    ASSERT_GT(LoadStringW(GetModuleHandleW(nullptr), 101, text, 64), 0);
    EXPECT_STREQ(text, L"&About Tavlo...");
}

// Picture rows as in the icon's pictures: 'k' black, 'w' white, 'r' red.
struct IconRow {
    int size;
    int y;
    const char* pixels;
};

COLORREF PixelColour(char key) {
    switch (key) {
        case 'k':
            return RGB(0, 0, 0);
        case 'w':
            return RGB(255, 255, 255);
        default:
            return RGB(255, 0, 0);
    }
}

TEST(Win32Resources, IconHasBothPictures) {
    const IconRow rows[] = {
        {32, 0, "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk"},
        {32, 1, "kkkwwwkkkkwwwwwkkkkwwwkkkkkwwwkk"},
        {32, 10, "kkkrrkkkkkkrrkkkkkkrrkkkkkkrrkkk"},
        {16, 0, "kwwkwwkwwkwwkwwk"},
        {16, 1, "wwwwwwwwwwwwwwww"},
        {16, 2, "wkwwkwwkwwkwwkww"},
    };
    for (const IconRow& row : rows) {
        SCOPED_TRACE(testing::Message() << row.size << "x" << row.size << " row " << row.y);
        auto* icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(128),
                                                   IMAGE_ICON, row.size, row.size, 0));
        ASSERT_NE(icon, nullptr);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAPINFO format{};
        format.bmiHeader.biSize = sizeof(format.bmiHeader);
        format.bmiHeader.biWidth = row.size;
        format.bmiHeader.biHeight = -row.size;
        format.bmiHeader.biPlanes = 1;
        format.bmiHeader.biBitCount = 32;
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(row.size * row.size));
        HDC screen = GetDC(nullptr);
        ASSERT_EQ(
            GetDIBits(screen, info.hbmColor, 0, row.size, pixels.data(), &format, DIB_RGB_COLORS),
            row.size);
        ReleaseDC(nullptr, screen);
        for (int x = 0; x < row.size; ++x) {
            const std::uint32_t bgr = pixels[static_cast<std::size_t>(row.y * row.size + x)];
            const COLORREF got = RGB((bgr >> 16) & 0xFF, (bgr >> 8) & 0xFF, bgr & 0xFF);
            EXPECT_EQ(got, PixelColour(row.pixels[x])) << "at x " << x;
        }
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}

TEST(Win32Resources, VersionRecord) {
    wchar_t path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
    const DWORD size = GetFileVersionInfoSizeW(path, nullptr);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> record(size);
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, record.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(record.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);
    const struct {
        const wchar_t* name;
        const wchar_t* value;
    } fields[] = {
        {L"CompanyName", L""},
        {L"FileDescription", L"Tavlo MFC Application"},
        {L"FileVersion", L"1, 0, 0, 1"},
        {L"InternalName", L"Tavlo"},
        {L"LegalTrademarks", L""},
        {L"OriginalFilename", L"Tavlo.EXE"},
        {L"ProductName", L"Tavlo Application"},
        {L"ProductVersion", L"1, 0, 0, 1"},
    };
    for (const auto& field : fields) {
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + field.name;
        wchar_t* value = nullptr;
        ASSERT_TRUE(
            VerQueryValueW(record.data(), query.c_str(), reinterpret_cast<void**>(&value), &length))
            << "no field";
        EXPECT_STREQ(value, field.value);
    }
}

}  // namespace
