// The Win32 help viewer's reading of the help file; the rules hold on every
// platform, so this runs in every build.
#include "help_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// The whole text has to be a number, in decimal or after 0x or 0X, with blanks allowed around it:
// "12a" fails though it starts with digits, and so does "0x" with none after it. 99999999999 fails
// because it does not fit a 32-bit unsigned.
TEST(HelpText, TopicNumbers) {
    const struct {
        const char* text;
        bool ok;
        unsigned number;
    } rows[] = {
        {"0", true, 0},
        {"131174", true, 131174},
        {"0x20066", true, 0x20066},
        {"0X2000A", true, 0x2000A},
        {" 7 ", true, 7},
        {"", false, 0},
        {"0x", false, 0},
        {"12a", false, 0},
        {"-1", false, 0},
        {"99999999999", false, 0},
    };
    for (const auto& row : rows) {
        // A value that no row expects, so the second check shows that a failed parse leaves the
        // caller's number as it was.
        unsigned number = 12345;
        EXPECT_EQ(ParseTopicNumber(row.text, number), row.ok) << row.text;
        EXPECT_EQ(number, row.ok ? row.number : 12345u) << row.text;
    }
}

// Text before the first marker is dropped, and a marker without a valid number stays in the
// running topic as plain text. Line ends come out as "\n" whatever went in.
TEST(HelpText, TopicsSplitAtMarkers) {
    const auto topics = ParseHelpTopics(
        "before the first topic\r\n@topic 0 Contents\r\nline one\r\n@topic 0x20066  The main "
        "dialog \r\n@topic nonsense\r\ntext\n@topic 5\n");
    ASSERT_EQ(topics.size(), 3u);
    EXPECT_EQ(topics[0].number, 0u);
    EXPECT_EQ(topics[0].title, "Contents");
    EXPECT_EQ(topics[0].text, "line one\n");
    EXPECT_EQ(topics[1].number, 0x20066u);
    EXPECT_EQ(topics[1].title, "The main dialog");
    EXPECT_EQ(topics[1].text, "@topic nonsense\ntext\n");
    EXPECT_EQ(topics[2].number, 5u);
    EXPECT_EQ(topics[2].title, "");
    EXPECT_EQ(TopicIndex(topics, 0x20066), 1u);
    // An unknown number gives index 0, the same answer as for the first topic.
    EXPECT_EQ(TopicIndex(topics, 42), 0u);
    EXPECT_TRUE(ParseHelpTopics("no topics at all\n").empty());
}

// Wrapped lines join with one space, while blank lines, list items and indented blocks keep their
// line breaks. Output lines end in "\r\n".
TEST(HelpText, PlainTextOfMarkdown) {
    const struct {
        const char* markdown;
        const char* plain;
    } rows[] = {
        {"# Tavlo Help\n", "Tavlo Help\r\n"},
        {"Press **In file** and *then* `Process`.\n", "Press In file and then Process.\r\n"},
        {"a paragraph\nwrapped here\n\nnext\n", "a paragraph wrapped here\r\n\r\nnext\r\n"},
        {"1. first\n   goes on\n2. second\n", "1. first goes on\r\n2. second\r\n"},
        {"- one\n- two\n", "\xE2\x80\xA2 one\r\n\xE2\x80\xA2 two\r\n"},
        {"Example:\n\n    3 12\n    Alpha     ACGT\n\nafter\n",
         "Example:\r\n\r\n    3 12\r\n    Alpha     ACGT\r\n\r\nafter\r\n"},
        {"text\r\nmore\r\n", "text more\r\n"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(PlainHelpText(row.markdown), row.plain) << row.markdown;
    }
}

// Every topic that the program's F1 can ask for is in the shipped file.
TEST(HelpText, ShippedFileHasTheDialogsTopics) {
    std::ifstream file(TAVLO_HELP_FILE, std::ios::binary);
    ASSERT_TRUE(file) << TAVLO_HELP_FILE;
    std::stringstream content;
    content << file.rdbuf();
    const auto topics = ParseHelpTopics(content.str());
    ASSERT_FALSE(topics.empty());
    EXPECT_EQ(topics[0].number, 0u);
    for (const unsigned topic : {0x20000u + 100u, 0x20000u + 102u}) {
        // Since TopicIndex falls back to 0, a missing topic shows up only by comparing the number
        // found: 0x20000 + 102 is 0x20066.
        EXPECT_EQ(topics[TopicIndex(topics, topic)].number, topic) << std::hex << topic;
    }
}

}  // namespace
