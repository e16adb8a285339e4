// The resources linked into this test are the ones Tavlo.exe carries: the
// dialog templates are read back from the compiled resource, control by
// control, in dialog units, and compared with the resource description.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

#include "dialog_templates.h"
#include "utf16.h"

namespace {

// One control as the compiled template stores it. A text given by number, such as an icon's, is
// held as "#" and the decimal number.
struct Control {
    int id;
    std::wstring windowClass;  // "button", "edit" or "static"
    std::wstring text;
    DWORD style;  // without WS_CHILD and WS_VISIBLE
    short x, y, cx, cy;
};

// The defaults stay in place when the resource is not found; points and font also keep theirs when
// the template has no font block.
struct Template {
    DWORD style = 0;
    DWORD exStyle = 0;
    short cx = 0, cy = 0;
    std::wstring caption;
    WORD points = 0;
    std::wstring font;
    std::vector<Control> controls;
};

// A cursor over the packed template bytes, which it borrows and does not own. It holds no length,
// so callers must take the fields in exactly the order and widths of the format; one wrong width
// shifts all that follows.
class Reader {
public:
    explicit Reader(const BYTE* at) : m_begin(at), m_at(at) {}
    template <typename T>
    T Take() {
        T value;
        // Copied rather than read through a cast pointer, as a DWORD may lie at an address that is
        // not a multiple of four.
        std::memcpy(&value, m_at, sizeof(T));
        m_at += sizeof(T);
        return value;
    }
    // A string, or 0xFFFF and a number, given back as "#number".
    std::wstring NameOrNumber() {
        // Peek leaves the cursor in place, so an ordinary string still starts at its first
        // character. An empty string is a lone zero WORD and comes back as L"".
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
        // Alignment counts from the start of the template: at offset 26 the cursor moves to 28,
        // and at 28 it stays.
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
    // NameOrNumber writes the number in decimal, so the stored class 0x0080 arrives here as
    // "#128".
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

// The null module means the running executable. The bytes belong to the loaded module and need no
// freeing; null comes back when there is no such resource.
const BYTE* ResourceBytes(int id, LPCWSTR type) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), type);
    if (found == nullptr) {
        return nullptr;
    }
    return static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
}

// Reads the header, then the optional font block, then the controls, in the order they are stored.
// Fields that are not compared must still be taken to move the cursor on. A missing template
// records a failure and gives an empty result.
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
    // The dialog's x and y, which are not compared.
    in.Take<short>();
    in.Take<short>();
    dialog.cx = in.Take<short>();
    dialog.cy = in.Take<short>();
    EXPECT_EQ(in.NameOrNumber(), L"");  // no menu
    EXPECT_EQ(in.NameOrNumber(), L"");  // the standard dialog class
    dialog.caption = in.NameOrNumber();
    // The font block is present only with this style bit; reading it without the bit would eat
    // into the first control.
    if ((dialog.style & DS_SETFONT) != 0) {
        dialog.points = in.Take<WORD>();
        // Weight, then italic and character set, stand between the point size and the font name.
        in.Take<WORD>();
        in.Take<BYTE>();
        in.Take<BYTE>();
        dialog.font = in.NameOrNumber();
    }
    for (WORD i = 0; i < count; ++i) {
        // Controls start on a DWORD boundary, but the strings before them can end on any WORD.
        in.AlignToDword();
        Control control{};
        // Help context and extended style, not compared.
        in.Take<DWORD>();
        in.Take<DWORD>();
        // The resource compiler adds these two bits to controls by itself, so they are masked off
        // before the comparison.
        control.style = in.Take<DWORD>() & ~(WS_CHILD | WS_VISIBLE);
        control.x = in.Take<short>();
        control.y = in.Take<short>();
        control.cx = in.Take<short>();
        control.cy = in.Take<short>();
        control.id = static_cast<int>(in.Take<DWORD>());
        control.windowClass = ClassName(in.NameOrNumber());
        control.text = in.NameOrNumber();
        // The count of creation data bytes is taken first, then that many bytes are skipped; with
        // a count of 0 the cursor stays just after it.
        in.Skip(in.Take<WORD>());
        dialog.controls.push_back(control);
    }
    return dialog;
}

// Brings "Button" to the L"button" that ClassName gives, so the two sides compare equal.
std::wstring Lower(const std::string& text) {
    std::wstring lower;
    for (const wchar_t c : Widen(text)) {
        lower += static_cast<wchar_t>(towlower(c));
    }
    return lower;
}

// Window styles by the words of the description, as Windows defines them.
DWORD StyleOf(const std::vector<std::string>& words) {
    // The bits of all words are combined, so their order does not matter. "appwindow" adds nothing
    // here because it is an extended style, which ExpectTemplate checks apart. An unknown word
    // fails the test instead of being passed over.
    DWORD style = 0;
    for (const std::string& word : words) {
        if (word == "modalframe") {
            style |= DS_MODALFRAME;
        } else if (word == "center") {
            style |= DS_CENTER;
        } else if (word == "popup") {
            style |= WS_POPUP;
        } else if (word == "visible") {
            style |= WS_VISIBLE;
        } else if (word == "caption") {
            style |= WS_CAPTION;
        } else if (word == "sysmenu") {
            style |= WS_SYSMENU;
        } else if (word == "group") {
            style |= WS_GROUP;
        } else if (word == "tabstop") {
            style |= WS_TABSTOP;
        } else if (word == "border") {
            style |= WS_BORDER;
        } else if (word == "autohscroll") {
            style |= ES_AUTOHSCROLL;
        } else if (word != "appwindow") {
            ADD_FAILURE() << "unknown style " << word;
        }
    }
    return style;
}

// The style that makes a control of this kind.
DWORD KindStyle(const std::string& kind) {
    // Push buttons, left-aligned edits and left-aligned static texts all have the value 0 here, so
    // it is the window class that tells them apart.
    if (kind == "defpushbutton") {
        return BS_DEFPUSHBUTTON;
    }
    if (kind == "pushbutton") {
        return BS_PUSHBUTTON;
    }
    if (kind == "autoradiobutton") {
        return BS_AUTORADIOBUTTON;
    }
    if (kind == "autocheckbox") {
        return BS_AUTOCHECKBOX;
    }
    if (kind == "groupbox") {
        return BS_GROUPBOX;
    }
    if (kind == "icon") {
        return SS_ICON;
    }
    if (kind == "edittext") {
        return ES_LEFT;
    }
    return SS_LEFT;
}

bool Has(const std::vector<std::string>& words, const char* word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Differences in single fields are all reported, but a wrong control count ends the comparison,
// because the loop uses one index for both lists.
void ExpectTemplate(const Template& dialog, const DialogTemplate& wanted) {
    EXPECT_EQ(dialog.caption, Widen(wanted.caption));
    EXPECT_EQ(dialog.cx, wanted.cx);
    EXPECT_EQ(dialog.cy, wanted.cy);
    EXPECT_EQ(dialog.points, wanted.points);
    EXPECT_EQ(dialog.font, Widen(wanted.font));
    // The compiler sets DS_SETFONT because the dialog names a font; StyleOf has no word for it.
    EXPECT_EQ(dialog.style, StyleOf(wanted.style) | DS_SETFONT);
    EXPECT_EQ(dialog.exStyle, Has(wanted.style, "appwindow") ? DWORD{WS_EX_APPWINDOW} : 0U);
    ASSERT_EQ(dialog.controls.size(), wanted.controls.size());
    for (std::size_t i = 0; i < wanted.controls.size(); ++i) {
        const Control& got = dialog.controls[i];
        const TemplateControl& want = wanted.controls[i];
        SCOPED_TRACE(testing::Message() << "control " << i << " (id " << want.id << ")");
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.windowClass, Lower(WindowClassOf(want.kind)));
        // An icon control names its icon by number.
        EXPECT_EQ(got.text, (want.kind == "icon" ? L"#" : L"") + Widen(want.text));
        // An "autocheckbox" with "tabstop" gives 0x3 | 0x00010000 = 0x00010003.
        EXPECT_EQ(got.style, KindStyle(want.kind) | StyleOf(want.style));
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.cx, want.cx);
        EXPECT_EQ(got.cy, want.cy);
    }
}

TEST(Win32Resources, DialogTemplatesFollowTheDescription) {
    // Without this count, an empty table would let the loop pass with nothing compared.
    ASSERT_EQ(kDialogTemplates.size(), 2U);
    for (const DialogTemplate& wanted : kDialogTemplates) {
        SCOPED_TRACE(testing::Message() << "dialog " << wanted.id);
        ExpectTemplate(ReadDialog(wanted.id), wanted);
    }
}

TEST(Win32Resources, AboutBoxCreditsCarryTheVersion) {
    const Template dialog = ReadDialog(100);
    // Must stop here on a mismatch, as the next line indexes the second control.
    ASSERT_EQ(dialog.controls.size(), 3U);
    EXPECT_TRUE(dialog.controls[1].text.starts_with(L"Tavlo Version 1.0.0.1\n")) << "credits text";
}

TEST(Win32Resources, SystemMenuString) {
    wchar_t text[64] = {};
    // LoadStringW returns the number of characters copied, and 0 when the string does not exist.
    ASSERT_GT(LoadStringW(GetModuleHandleW(nullptr), 101, text, 64), 0);
    EXPECT_STREQ(text, L"&About Tavlo...");
}

// Picture rows as in the icon's pictures: 'k' black, 'w' white, 'r' red.
struct IconRow {
    // size is both width and height and selects the picture; y counts from the top, and pixels
    // needs size characters.
    int size;
    int y;
    const char* pixels;
};

// Any key other than 'k' and 'w' counts as red.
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
        // A negative height asks for the top row first, so row y starts at y * size: x 3 of row 10
        // in the 32 picture is entry 323, an 'r'.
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
            // The bitmap keeps red in bits 16 to 23 while a COLORREF keeps it in the lowest byte,
            // so red and blue swap places: 0x00FF0000 becomes 0x000000FF. The top byte is dropped.
            const COLORREF got = RGB((bgr >> 16) & 0xFF, (bgr >> 8) & 0xFF, bgr & 0xFF);
            EXPECT_EQ(got, PixelColour(row.pixels[x])) << "at x " << x;
        }
        // GetIconInfo hands out its own copies of both bitmaps, so they are deleted apart from the
        // icon.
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
    // The pointer received leads into record, which must therefore outlive it; the same goes for
    // the string values below.
    ASSERT_TRUE(VerQueryValueW(record.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // Each half packs two 16-bit parts, higher part first: 0x00010000 is 1.0 and 0x00000001 is
    // 0.1, together 1.0.0.1.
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
        // String fields are filed under a block named by language and code page in hex; the lookup
        // fails if the resource uses another block.
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + field.name;
        wchar_t* value = nullptr;
        ASSERT_TRUE(
            VerQueryValueW(record.data(), query.c_str(), reinterpret_cast<void**>(&value), &length))
            << "no field";
        EXPECT_STREQ(value, field.value);
    }
}

}  // namespace
