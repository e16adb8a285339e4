/*
 * Turns a help file's text into numbered topics, and a topic's Markdown into lines for a
 * plain-text window. ParseHelpTopics splits the file at its marker lines, reading each number with
 * ParseTopicNumber; TopicIndex then finds a number's position in the result. PlainHelpText takes
 * Markdown such as one topic's text and sends the text lines outside examples through PlainLine.
 * The functions share no state.
 */
#include "help_text.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr std::string_view kTopicMarker = "@topic ";
constexpr std::string_view kBullet = "\xE2\x80\xA2";  // U+2022, in UTF-8

// The result is a view into the caller's text, so it is good only as long as that text is.
std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool StartsListItem(std::string_view text) {
    if (text.starts_with("- ")) {
        return true;
    }
    // "12. Save" is a list item; "1.5 mm" and a bare "12" are not.
    const auto digits = text.find_first_not_of("0123456789");
    return digits > 0 && digits != std::string_view::npos && text.substr(digits).starts_with(". ");
}

// Drops "*" and "`" marks and the heading marks; list dashes become bullets.
std::string PlainLine(std::string_view line) {
    const auto indent = line.find_first_not_of(' ');
    std::string plain(line.substr(0, indent == std::string_view::npos ? line.size() : indent));
    if (indent == std::string_view::npos) {
        return plain;
    }
    std::string_view rest = line.substr(indent);
    if (rest.starts_with("- ")) {
        plain += kBullet;
        plain += ' ';
        rest.remove_prefix(2);
    } else if (rest.starts_with('#')) {
        // Drops the marks and the one character after them: in "## Setup" the first other
        // character is at 2, so 3 are removed and "Setup" is left.
        rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of('#') + 1));
    }
    for (const char c : rest) {
        if (c != '*' && c != '`') {
            plain += c;
        }
    }
    return plain;
}

}  // namespace

bool ParseTopicNumber(std::string_view text, unsigned& number) {
    text = Trimmed(text);
    int base = 10;
    // std::from_chars takes no "0x" prefix, even in base 16, so it is cut off here. "0x20066" is
    // read as "20066" in base 16, giving 131174.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be used up, so "12a" fails, as does a number too large for unsigned. On
    // failure the caller's number keeps its value.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return false;
    }
    number = value;
    return true;
}

std::vector<HelpTopic> ParseHelpTopics(std::string_view content) {
    std::vector<HelpTopic> topics;
    while (!content.empty()) {
        const auto newline = content.find('\n');
        std::string_view line = content.substr(0, newline);
        content.remove_prefix(newline == std::string_view::npos ? content.size() : newline + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line.starts_with(kTopicMarker)) {
            const std::string_view rest = Trimmed(line.substr(kTopicMarker.size()));
            const auto space = rest.find(' ');
            HelpTopic topic;
            // A marker line whose number cannot be read starts no topic; it falls through and is
            // kept as a text line of the current one.
            if (ParseTopicNumber(rest.substr(0, space), topic.number)) {
                if (space != std::string_view::npos) {
                    topic.title = std::string(Trimmed(rest.substr(space + 1)));
                }
                topics.push_back(std::move(topic));
                continue;
            }
        }
        // Lines before the first topic have nowhere to go and are dropped.
        if (!topics.empty()) {
            topics.back().text.append(line).append("\n");
        }
    }
    return topics;
}

std::size_t TopicIndex(const std::vector<HelpTopic>& topics, unsigned number) {
    for (std::size_t i = 0; i < topics.size(); ++i) {
        if (topics[i].number == number) {
            return i;
        }
    }
    // An empty list gives 0 too, so the caller must still check the index against the size.
    return 0;
}

std::string PlainHelpText(std::string_view markdown) {
    // The file's paragraphs are wrapped at a fixed width; they are joined
    // again so that the window wraps them at its own. Lines indented by four
    // spaces after an empty line are examples, kept line by line.
    enum class Previous { Blank, Text, Example, Heading };
    Previous previous = Previous::Blank;
    std::string plain;
    while (!markdown.empty()) {
        const auto newline = markdown.find('\n');
        std::string_view line = markdown.substr(0, newline);
        markdown.remove_prefix(newline == std::string_view::npos ? markdown.size() : newline + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        const std::string_view text = Trimmed(line);
        if (text.empty()) {
            // A text line is still open here, so it takes one line end to close it and one for the
            // empty line. After anything else the line is already closed.
            plain += previous == Previous::Text ? "\r\n\r\n" : "\r\n";
            previous = Previous::Blank;
            continue;
        }
        if (line.starts_with("    ") &&
            (previous == Previous::Blank || previous == Previous::Example)) {
            plain.append(line).append("\r\n");
            previous = Previous::Example;
            continue;
        }
        const bool heading = text.starts_with('#');
        // A text line's end is held back until the next line is known. "- one", "  two", "- three"
        // become a bullet with "one two" and a bullet with "three": the second line is joined by a
        // space, the third closes the line first.
        if (previous == Previous::Text && !heading && !StartsListItem(text)) {
            plain += ' ';
            plain += PlainLine(text);
            continue;
        }
        if (previous == Previous::Text) {
            plain += "\r\n";
        }
        // Uses the untrimmed line, so that an indented list item keeps its indent.
        plain += PlainLine(line);
        if (heading) {
            plain += "\r\n";
        }
        previous = heading ? Previous::Heading : Previous::Text;
    }
    if (previous == Previous::Text) {
        plain += "\r\n";
    }
    return plain;
}
