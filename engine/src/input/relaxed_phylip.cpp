/*
 * Rewrites the first block of a relaxed PHYLIP input in memory before the PHYLIP reader sees it.
 * The header and one line per taxon are read into a growing text, and each line is split by
 * offsets into a name and a rest. Only when all names are known can the label width be chosen, so
 * the new text is built in a second pass and put in front of the unread source. Until then the
 * text read stays unchanged, which lets an early exit hand it on as it was.
 */
#include "input/relaxed_phylip.h"

#include <string_view>
#include <vector>

#include "base/taxon_names.h"
#include "base/text_chars.h"
#include "input/header_numbers.h"

namespace tavlo {

namespace {

constexpr std::size_t kPiece = std::size_t{1} << 16;

// The bytes read so far, with more read on demand.
class Lookahead {
public:
    explicit Lookahead(InputSource& source) : source_(source) {}
    // Makes byte `i` available; false at the end of the input.
    bool has(std::size_t i) {
        while (i >= text.size() && !ended_) {
            const std::size_t before = text.size();
            text.resize(before + kPiece);
            const std::size_t got = source_.read(text.data() + before, kPiece);
            text.resize(before + got);
            ended_ = got == 0;
        }
        return i < text.size();
    }
    // Growing may move the characters, so callers keep offsets into it, not pointers or views.
    std::string text;

private:
    InputSource& source_;
    bool ended_ = false;
};

// The bytes of the header as the header reader takes them.
class HeaderBytes {
public:
    HeaderBytes(Lookahead& in, std::size_t& pos) : in_(in), pos_(pos) {}
    int peek() { return in_.has(pos_) ? static_cast<unsigned char>(in_.text[pos_]) : EOF; }
    int get() {
        const int c = peek();
        pos_ += c != EOF ? 1 : 0;
        return c;
    }

private:
    Lookahead& in_;
    // The caller's own position, so that after both numbers it stands just past the second one.
    std::size_t& pos_;
};

// The end of the line that starts at `pos`: its '\n', or the end of the input.
std::size_t LineEnd(Lookahead& in, std::size_t pos) {
    for (;;) {
        if (!in.has(pos)) {
            return pos;
        }
        const std::size_t nl = in.text.find('\n', pos);
        if (nl != std::string::npos) {
            return nl;
        }
        // The search goes on where the text ended, so nothing is searched twice; has() then reads
        // more or reports the end of the input.
        pos = in.text.size();
    }
}

struct FirstBlockLine {
    std::size_t nameEnd = 0;    // the name is [start, nameEnd)
    std::size_t restStart = 0;  // the sites and the line end from here
    std::size_t end = 0;        // past the line end
};

}  // namespace

RelaxedLayout RelayFirstBlock(std::unique_ptr<InputSource>& source, bool fullNames) {
    RelaxedLayout layout;
    Lookahead in(*source);
    // To be called once, as it moves both the text and the source away. `ok` is still true here,
    // even on an early exit.
    auto handOn = [&]() {
        source = Prefixed(std::move(in.text), std::move(source));
        return layout;
    };
    std::size_t pos = 0;
    long long taxa = 0;
    long long sites = 0;
    HeaderBytes header(in, pos);
    if (ReadHeaderNumber(header, taxa) != HeaderNumber::Read ||
        ReadHeaderNumber(header, sites) != HeaderNumber::Read || taxa < 1 || taxa > kMostTaxa) {
        return handOn();
    }
    std::size_t headerEnd = LineEnd(in, pos);
    if (!in.has(headerEnd)) {
        return handOn();
    }
    ++headerEnd;
    if (in.text.find(kCtrlZ) < headerEnd) {
        return handOn();
    }
    std::size_t lineNumber = 1;
    for (std::size_t i = 0; i < headerEnd; ++i) {
        lineNumber += in.text[i] == '\n' ? 1 : 0;
    }

    std::vector<NamedTaxon> names;
    std::vector<FirstBlockLine> lines;
    pos = headerEnd;
    // The count is only a claim, so nothing is reserved for it; a count too high stops when the
    // input ends.
    for (long long t = 0; t < taxa; ++t) {
        if (!in.has(pos)) {
            return handOn();
        }
        // For "Homo_sapiens  ACGT\r\n" at offset 20, nameEnd is 32, restStart 34 and end 40, so
        // the rest keeps its CR LF.
        FirstBlockLine line;
        const std::size_t nl = LineEnd(in, pos);
        line.end = in.has(nl) ? nl + 1 : nl;
        std::size_t textEnd = nl;
        // A CR is part of the line end only before a '\n'; at the end of the input it is an
        // ordinary character.
        if (textEnd > pos && in.text[textEnd - 1] == '\r' && in.has(nl)) {
            --textEnd;
        }
        std::size_t start = pos;
        while (start < textEnd && IsBlank(in.text[start])) {
            ++start;
        }
        line.nameEnd = start;
        while (line.nameEnd < textEnd && !IsBlank(in.text[line.nameEnd])) {
            ++line.nameEnd;
        }
        line.restStart = line.nameEnd;
        while (line.restStart < textEnd && IsBlank(in.text[line.restStart])) {
            ++line.restStart;
        }
        // Text past this line may be read already, so a Ctrl-Z counts only before line.end; npos
        // is larger than any offset.
        if (in.text.find(kCtrlZ, pos) < line.end) {
            return handOn();
        }
        names.push_back({in.text.substr(start, line.nameEnd - start), lineNumber});
        lines.push_back(line);
        pos = line.end;
        ++lineNumber;
    }

    layout.nameWidth = LabelWidth(names, fullNames);
    std::vector<std::string> labels;
    if (!MakeLabels(names, layout.nameWidth, labels, layout)) {
        // The bytes read here are not put back, so the caller must not read on from `source` after
        // a refusal.
        layout.ok = false;
        return layout;
    }
    layout.names.reserve(names.size());
    for (NamedTaxon& t : names) {
        layout.names.push_back(std::move(t.name));
    }
    std::string relaid;
    relaid.reserve(in.text.size() + names.size() * layout.nameWidth);
    relaid.append(in.text, 0, headerEnd);
    for (std::size_t t = 0; t < lines.size(); ++t) {
        relaid.append(labels[t]);
        relaid.append(in.text, lines[t].restStart, lines[t].end - lines[t].restStart);
    }
    // What was read beyond the first block follows unchanged. No line end was added or dropped, so
    // line numbers still match the file.
    relaid.append(in.text, pos, std::string::npos);
    std::string().swap(in.text);
    in.text = std::move(relaid);
    return handOn();
}

}  // namespace tavlo
