#include <gtest/gtest.h>

#include <string>

#include "platform/windows_text.h"

namespace tavlo::platform {
namespace {

struct ReasonCase {
    DWORD code;
    const char* reason;
};

// The texts that runs show for the system's error codes are the C library's,
// the same as on other systems, also where msvcrt has no number of its own.
TEST(WindowsTextTest, SystemErrorsReadAsOnOtherSystems) {
    const ReasonCase cases[] = {
        {ERROR_FILE_TOO_LARGE, "File too large"},
        {ERROR_DISK_FULL, "No space left on device"},
        {ERROR_HANDLE_DISK_FULL, "No space left on device"},
        {ERROR_FILE_NOT_FOUND, "No such file or directory"},
        {ERROR_PATH_NOT_FOUND, "No such file or directory"},
        {ERROR_INVALID_NAME, "No such file or directory"},
        {ERROR_ACCESS_DENIED, "Permission denied"},
        {ERROR_SHARING_VIOLATION, "Permission denied"},
        {ERROR_FILE_EXISTS, "File exists"},
        {ERROR_NOT_READY, "Input/output error"},
        {ERROR_GEN_FAILURE, "Input/output error"},
    };
    for (const ReasonCase& c : cases) {
        EXPECT_EQ(ReasonFor(c.code), c.reason) << "code " << c.code;
    }
}

TEST(WindowsTextTest, NamesGoBetweenUtf8AndUtf16) {
    const std::string name = "\xc3\xb6ut dir\\r\xc3\xa9sultat \xf0\x9f\xa7\xac.phy";
    const std::wstring wide = Wide(name);
    EXPECT_EQ(wide, L"\u00f6ut dir\\r\u00e9sultat \U0001F9EC.phy");
    EXPECT_EQ(Utf8(wide), name);
    EXPECT_EQ(Wide(""), L"");
    // Bytes that are no UTF-8 never turn into another valid name.
    EXPECT_EQ(Wide("a\xff"), L"a\ufffd");
}

}  // namespace
}  // namespace tavlo::platform
