#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "input/input_source.h"
#include "input/line_reader.h"

namespace tavlo {
namespace {

// Every line as text, "$" for a line end, "|" after each read, and "#" once
// a read has run into the end of the input.
std::string Trace(LineReader& r) {
    std::string trace;
    Line line;
    while (r.readLine(line)) {
        trace.append(line.text);
        trace.append(line.hasLineEnd ? "$" : "");
        trace.append(r.ranIntoEnd() ? "#|" : "|");
    }
    trace.append(r.ranIntoEnd() ? "#" : "");
    return trace;
}

struct ReaderCase {
    const char* name;
    std::string input;
    const char* trace;
};

// Tests are listed by the case's name, not by a dump of its bytes.
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

class LineReaderTest : public testing::TestWithParam<ReaderCase> {};

TEST_P(LineReaderTest, ReadsLikeATextStream) {
    LineReader r;
    r.openMemory(GetParam().input);
    EXPECT_EQ(Trace(r), GetParam().trace);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineReaderTest,
    testing::Values(ReaderCase{"Empty", "", "#"},
                    ReaderCase{"LineEndAtEndIsNotTheEnd", "ab\n", "ab$|#"},
                    ReaderCase{"LastLineWithoutLineEnd", "ab\ncd", "ab$|cd#|#"},
                    ReaderCase{"CrLfIsOneLineEnd", "ab\r\ncd\r\n", "ab$|cd$|#"},
                    ReaderCase{"LoneCrIsACharacter", "a\rb\n\r", "a\rb$|\r#|#"},
                    ReaderCase{"CrCrLf", "a\r\r\n", "a\r$|#"},
                    ReaderCase{"CtrlZEndsTheInput", "ab\ncd\x1a\nef\n", "ab$|cd#|#"},
                    ReaderCase{"CtrlZAfterLineEnd", std::string("ab\n\x1a", 4), "ab$|#"},
                    ReaderCase{"EmptyLines", "\n\n", "$|$|#"}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return info.param.name; });

// Reads `lines` back from `r`, each with its line end and line number.
void ExpectLines(LineReader& r, const std::vector<std::string>& lines) {
    Line line;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_TRUE(r.readLine(line));
        ASSERT_EQ(line.text, lines[i]) << "line " << i + 1;
        ASSERT_TRUE(line.hasLineEnd);
        ASSERT_EQ(r.lineNumber(), i + 2);
    }
}

// Lines of every length up to a few times the sixteen characters that the
// line end search takes at once, with LF, CR LF and lone CRs at every place.
TEST(LineReaderTest, FindsLineEndsAtEveryPlace) {
    std::string content;
    std::vector<std::string> lines;
    for (std::size_t length = 0; length < 70; ++length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) {
            const bool cr = i % 23 == 22 && i + 1 < length;  // not taken for CR LF
            text.push_back(cr ? '\r' : static_cast<char>('a' + i % 26));
        }
        lines.push_back(text);
        content += text + (length % 3 == 0 ? "\r\n" : "\n");
    }
    content += "tail";
    LineReader r;
    r.openMemory(content);
    ASSERT_NO_FATAL_FAILURE(ExpectLines(r, lines));
    Line line;
    ASSERT_TRUE(r.readLine(line));
    EXPECT_EQ(line.text, "tail");
    EXPECT_FALSE(line.hasLineEnd);
    EXPECT_TRUE(r.ranIntoEnd());
    EXPECT_FALSE(r.readLine(line));
}

// Lines as long as the one before, where the reader looks first, and pairs
// of shorter lines whose second line end sits exactly there.
TEST(LineReaderTest, LinesAsLongAsTheOneBeforeAndLineEndsBeforeThat) {
    std::vector<std::string> lines;
    for (std::size_t length = 0; length < 70; ++length) {
        const std::string text(length, static_cast<char>('a' + length % 26));
        lines.push_back(text);
        lines.push_back(text);
        for (std::size_t first = 0; first < length; first += 7) {
            lines.push_back(std::string(first, 'x'));
            lines.push_back(std::string(length - first - 1, 'y'));
            lines.push_back(text);
        }
    }
    std::string content;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        content += lines[i] + (i % 5 == 4 ? "\r\n" : "\n");
    }
    LineReader r;
    r.openMemory(content);
    ASSERT_NO_FATAL_FAILURE(ExpectLines(r, lines));
    Line line;
    EXPECT_FALSE(r.readLine(line));
}

// Opens `path` as a run does, through OpenInput.
bool OpenAsARunDoes(LineReader& r, const std::string& path, std::string& error) {
    OpenedInput opened = OpenInput(path, error);
    if (opened.source == nullptr) {
        return false;
    }
    r.openSource(std::move(opened.source), opened.sizeHint);
    return true;
}

TEST(LineReaderFileTest, LinesAcrossBufferRefillsAndCrLfOnTheBoundary) {
    const auto path = std::filesystem::temp_directory_path() / "tavlo_reader_test.txt";
    std::string content;
    const std::string longLine(3'000'000, 'A');  // longer than the read buffer
    content += longLine + "\r\n";
    content += std::string((1U << 20) - content.size() % (1U << 20) - 1, 'C') + "\r\n";
    content += "last";
    {
        std::FILE* f = std::fopen(path.string().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }
    LineReader r;
    std::string error;
    ASSERT_TRUE(OpenAsARunDoes(r, path.string(), error)) << error;
    EXPECT_EQ(r.sizeHint(), content.size());
    Line line;
    ASSERT_TRUE(r.readLine(line));
    EXPECT_EQ(line.text, longLine);
    ASSERT_TRUE(r.readLine(line));
    EXPECT_TRUE(line.hasLineEnd);
    EXPECT_EQ(line.text.find('\r'), std::string_view::npos);
    ASSERT_TRUE(r.readLine(line));
    EXPECT_EQ(line.text, "last");
    EXPECT_FALSE(line.hasLineEnd);
    EXPECT_EQ(r.lineNumber(), 3U);
    std::filesystem::remove(path);
}

TEST(LineReaderFileTest, RefusesADirectory) {
    LineReader r;
    std::string error;
    EXPECT_FALSE(OpenAsARunDoes(r, std::filesystem::temp_directory_path().string(), error));
    EXPECT_EQ(error, "Is a directory");
}

}  // namespace
}  // namespace tavlo
