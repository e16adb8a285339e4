// The character classes of alignment text, defined once for every reader.
#pragma once

#include <algorithm>
#include <string_view>

namespace tavlo {

// The site characters run from '-' (45) to 'z' (122) inclusive.
inline constexpr char kFirstSiteCharacter = '-';
inline constexpr char kLastSiteCharacter = 'z';
// How far the last site character lies past the first (77): a byte c is a
// site when the unsigned byte c - kFirstSiteCharacter is at most this, one
// test that wide registers run as well.
inline constexpr unsigned char kSiteCharacterSpan = kLastSiteCharacter - kFirstSiteCharacter;

// Ctrl-Z ends a text file where it stands, as files from old DOS programs
// still have it.
inline constexpr char kCtrlZ = '\x1a';

// True for the characters that count as sites.
constexpr bool IsSiteCharacter(char c) {
    return static_cast<unsigned char>(static_cast<unsigned char>(c) -
                                      static_cast<unsigned char>(kFirstSiteCharacter)) <=
           kSiteCharacterSpan;
}

// The C library's white space: space, tab, line feed, vertical tab, form
// feed and carriage return. It may surround the header's numbers and come
// before a file's first character.
constexpr bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A blank: white space within a line, that is all of it but the line feed.
// Blanks end a name and separate sites, and a line of blanks counts as empty.
constexpr bool IsBlank(char c) { return c != '\n' && IsWhiteSpace(c); }

// True when `text` holds nothing but blanks (or nothing at all).
inline bool IsBlankLine(std::string_view text) {
    return std::all_of(text.begin(), text.end(), IsBlank);
}

}  // namespace tavlo
