// The help file as the Win32 viewer shows it: numbered topics of Markdown
// text, a line "@topic NUMBER TITLE" starting each (the number decimal, or
// hexadecimal with "0x"). The viewer shows a topic as plain text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct HelpTopic {
    unsigned number = 0;
    std::string title;
    std::string text;
};

std::vector<HelpTopic> ParseHelpTopics(std::string_view content);

// "131174" or "0x20066"; false when it is neither.
bool ParseTopicNumber(std::string_view text, unsigned& number);

// The index of the topic with this number, or 0 when there is none.
std::size_t TopicIndex(const std::vector<HelpTopic>& topics, unsigned number);

// Markdown as a plain-text window shows it: emphasis and code marks dropped,
// list dashes as bullets, paragraphs on one line each, lines ending in CR LF.
std::string PlainHelpText(std::string_view markdown);
