/*
 * Reads an interleaved alignment block by block in a single pass and, as each line comes in,
 * writes its converted form and packs its sites into a matrix row per taxon. The first line of a
 * block is kept as the reference: the other lines have their agreements with it turned into dots,
 * or their dots turned back. Converter holds what passes from one block to the next, above all the
 * site index where the next block begins. The header has to come first, since it gives the number
 * of taxa and sizes the matrix; after it, blocks and separators alternate. BlockState carries the
 * same state between calls, so that later blocks can be converted in pieces. The first refusal
 * ends the run with a line number and a message.
 */
#include "convert/conversion_pass.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/memory_room.h"
#include "base/point_form.h"
#include "convert/conversion_kernels.h"
#include "input/header_numbers.h"

namespace tavlo {

namespace {

// The line after a block: up to three characters of anything, or blank.
bool IsSeparator(std::string_view text) { return text.size() <= 3 || IsBlankLine(text); }

// What a taxon's line may still hold past the end of its block's first line; readTaxonLine hands
// it to the bounded read as the test for those characters.
bool IsNotSite(char c) { return !IsSiteCharacter(c); }

// The site characters of a line from column from + 1 on.
std::size_t SiteCount(std::string_view line, std::size_t from) {
    // `from` may lie past the end of a short line, where an iterator at begin() + from would be
    // invalid, so that case counts as no sites.
    return from >= line.size() ? 0
                               : static_cast<std::size_t>(std::count_if(
                                     line.begin() + static_cast<std::ptrdiff_t>(from), line.end(),
                                     [](char c) { return IsSiteCharacter(c); }));
}

std::string Sites(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " site" : " sites");
}

// A first-block line whose name runs on past its width and then has spaces
// before its sequence, as in formats that allow longer names.
bool LooksLikeLongerName(std::string_view line, std::size_t width) {
    // The tests on width and length come first because they guard the reads of line[width - 1] and
    // line[width]. With width 10, "Alexandrina ACGT" passes: its characters 10 and 11 are both
    // letters.
    if (width == 0 || line.size() <= width + 1 || line[width - 1] == ' ' || line[width] == ' ') {
        return false;
    }
    // Spaces alone are not enough: something other than a space has to follow them, or the line is
    // one long word with no sequence after it.
    const std::size_t space = line.find(' ', width);
    return space != std::string_view::npos &&
           line.find_first_not_of(' ', space) != std::string_view::npos;
}

// The label has exactly `width` bytes whatever the line's length, so a line shorter than the name
// field gives a padded label. taxonName takes the padding off again for messages.
std::string Label(std::string_view firstBlockLine, std::size_t width) {
    std::string label(firstBlockLine.substr(0, width));
    label.resize(width, ' ');
    return label;
}

// Works for one run over one reader. It keeps references to the reader, the writers and the matrix
// and owns none of them, so they must outlive it. The constructor leaves taxa_ at 0: either
// readHeader or resume has to set it before a block is read.
class Converter {
public:
    Converter(LineReader& in, TextWriter& out, TextWriter& matrixFile, ConversionMode mode,
              SiteMatrix& matrix, ConvertFunction convert, std::size_t nameWidth)
        : in_(in),
          out_(out),
          matrixFile_(matrixFile),
          mode_(mode),
          matrix_(matrix),
          convertSpan_(convert),
          nameWidth_(nameWidth) {}

    ConversionOutcome run();
    bool runFirst(ConversionOutcome& outcome);
    bool runLater(ConversionOutcome& outcome);
    void resume(BlockState& state);
    void save(BlockState& state) const;

private:
    bool readHeader(ConversionOutcome& outcome);
    // The next block's first line: a line held back by the separator, or
    // the next one read; false at the end of the input.
    bool nextBlockLine(Line& line);
    bool readBlock(bool first, ConversionOutcome& outcome);
    // The line of `taxon` (from 0) in a block whose sites start at `start`;
    // taxon 2 sets the end of the block's sites, which later taxa must meet.
    bool readTaxonLine(bool first, std::size_t taxon, std::size_t start, std::size_t& taxon2Reached,
                       ConversionOutcome& outcome);
    bool readSeparator(bool first, ConversionOutcome& outcome);
    void absorbBlankLines(bool first);
    // A last line without a line end is written without one, so the output ends as the input does.
    void writeLine(const Line& line) {
        out_.write(line.text);
        if (line.hasLineEnd) {
            out_.lineEnd();
        }
    }
    template <bool kFeedsReference>
    bool convert(const Line& line, std::size_t from, std::size_t taxon, std::size_t& index,
                 std::size_t& column);

    // "taxon 3 (Gamma)": its number and, once its first-block line was read,
    // its label.
    [[nodiscard]] std::string taxonName(std::size_t taxon) const;
    // "taxon 1 (Alpha, line 2)": the same with the line it is on.
    [[nodiscard]] std::string taxonOnLine(std::size_t taxon, std::size_t line) const;
    [[nodiscard]] std::string nameHint() const {
        return ": names are exactly " + std::to_string(nameWidth_) + " characters";
    }
    bool matchesTaxon2(const Line& line, std::size_t lineNumber, std::size_t from,
                       ConversionOutcome& outcome) const;

    // Returns false in every case, so that a failed check can fill in the outcome and leave in one
    // statement.
    static bool refuse(ConversionOutcome& outcome, std::size_t line, std::string problem) {
        outcome.line = line;
        outcome.problem = std::move(problem);
        return false;
    }

    LineReader& in_;
    TextWriter& out_;
    TextWriter& matrixFile_;
    ConversionMode mode_;
    SiteMatrix& matrix_;
    ConvertFunction convertSpan_;
    std::size_t nameWidth_;

    std::size_t taxa_ = 0;
    // A copy of the current block's first line, which is taxon 1's. It must be a copy, because a
    // line from the reader is valid only until the next read, while this one is needed for all the
    // other taxa.
    std::string reference_;
    std::size_t referenceLine_ = 0;
    // The number of sites collected per taxon before the current block, and so the cell of each
    // row where the block's sites begin.
    std::size_t blockStart_ = 0;
    // The furthest index that any row has reached. Within a block this runs ahead of blockStart_,
    // and reserveSites needs it when the matrix grows halfway through a block.
    std::size_t highWater_ = 0;
    // The line that ended a run of blank lines and so starts the next block. It is set by
    // absorbBlankLines, taken by nextBlockLine, and means something only while hasPending_ is set.
    Line pending_;
    std::size_t pendingLine_ = 0;
    bool hasPending_ = false;
    std::size_t pendingOffset_ = 0;
    bool matrixFixed_ = false;
    bool overflowed_ = false;
    // Tells an input that ended after a separator from one that ended right after a block;
    // readBlock clears it and readSeparator sets it.
    bool separatorRead_ = false;
};

std::string Converter::taxonName(std::size_t taxon) const {
    std::string name = "taxon " + std::to_string(taxon + 1);
    // Labels are added as first-block lines are read, so a message about a taxon whose line never
    // came has only the number to go by.
    if (taxon >= matrix_.labels.size()) {
        return name;
    }
    std::string_view label = matrix_.labels[taxon];
    // For a label of spaces only, find_last_not_of gives npos, and npos + 1 wraps to 0, which
    // leaves the empty label handled next.
    label = label.substr(0, label.find_last_not_of(' ') + 1);
    if (label.empty()) {
        return name;
    }
    name += " (";
    for (const char c : label) {
        const auto u = static_cast<unsigned char>(c);
        // Control characters are spelled out so that they cannot break up the message: a tab
        // becomes \x09. Bytes from 0x80 on pass unchanged, which keeps UTF-8 names readable; the
        // cast keeps them from comparing as negative.
        if (u < 0x20 || u == 0x7f) {
            static constexpr char kHex[] = "0123456789abcdef";
            name += "\\x";
            name.push_back(kHex[u >> 4U]);
            name.push_back(kHex[u & 15U]);
        } else {
            name.push_back(c);
        }
    }
    return name + ")";
}

std::string Converter::taxonOnLine(std::size_t taxon, std::size_t line) const {
    std::string name = taxonName(taxon);
    const std::string where = "line " + std::to_string(line);
    return name.back() == ')' ? name.insert(name.size() - 1, ", " + where)
                              : name + " (" + where + ")";
}

// Row 0 takes taxon 1's characters where taxon 2 has its sites, so a taxon 1
// line shifted against the others (one space too many, a name of more bytes
// than characters) would give wrong distances: both lines must have their
// sites in the same places.
bool Converter::matchesTaxon2(const Line& line, std::size_t lineNumber, std::size_t from,
                              ConversionOutcome& outcome) const {
    const std::string_view x = line.text;
    // Runs to the end of the longer line and counts missing positions as no site, so trailing
    // blanks on one line do no harm but trailing sites do.
    const std::size_t end = std::max(x.size(), reference_.size());
    for (std::size_t p = from; p < end; ++p) {
        const bool site = p < x.size() && IsSiteCharacter(x[p]);
        const bool referenceSite = p < reference_.size() && IsSiteCharacter(reference_[p]);
        if (site == referenceSite) {
            continue;
        }
        // Where one line has simply ended, that line is the one to correct.
        const std::string_view other = site ? reference_ : x;
        // Everything before p agreed, so a line with no sites from p on has simply stopped early.
        // With sites from column 1, "ACGT" for taxon 1 and "ACG" for taxon 2 differ at p = 3, and
        // the message says that taxon 2 has 3 sites where taxon 1 has 4.
        if (SiteCount(other, p) == 0) {
            const bool taxon1Short = site;
            const std::size_t shortLine = taxon1Short ? referenceLine_ : lineNumber;
            const std::size_t longLine = taxon1Short ? lineNumber : referenceLine_;
            const std::string_view shorter = taxon1Short ? reference_ : x;
            const std::string_view longer = taxon1Short ? x : reference_;
            return refuse(outcome, shortLine,
                          taxonName(taxon1Short ? 0 : 1) + " has " +
                              Sites(SiteCount(shorter, from)) + " where " +
                              taxonOnLine(taxon1Short ? 1 : 0, longLine) + " has " +
                              std::to_string(SiteCount(longer, from)));
        }
        // Both lines go on, so one is shifted, and taxon 1's line is the one reported. For "AC GT"
        // against "ACGT" in taxon 2 the message expects a site character at column 3 of taxon 1.
        // `from` is above 0 only where the lines have names, so later blocks get no hint about
        // name length.
        std::string problem = std::string("expected ") +
                              (site ? "a site character" : "no site character") + " at column " +
                              std::to_string(p + 1) + " of " + taxonName(0);
        // A longer name explains the shift better than taxon 2 does.
        problem +=
            from > 0 && (LooksLikeLongerName(reference_, from) || LooksLikeLongerName(x, from))
                ? nameHint()
                : " as in " + taxonName(1);
        return refuse(outcome, referenceLine_, std::move(problem));
    }
    return true;
}

bool Converter::readHeader(ConversionOutcome& outcome) {
    long long taxa = 0;
    long long sites = 0;
    const HeaderNumber taxaRead = ReadHeaderNumber(in_, taxa);
    const HeaderNumber sitesRead =
        taxaRead == HeaderNumber::Read ? ReadHeaderNumber(in_, sites) : HeaderNumber::Missing;
    const std::string most = std::to_string(kMostHeaderNumber);
    if (taxaRead == HeaderNumber::TooLong) {
        return refuse(outcome, in_.lineNumber(),
                      "expected at most " + std::to_string(kMostTaxa) +
                          " taxa, the most that Tavlo can hold, found a number past " + most);
    }
    if (sitesRead == HeaderNumber::TooLong) {
        return refuse(outcome, in_.lineNumber(),
                      "expected a number of sites of at most " + most + ", found a number past it");
    }
    // Also catches a failed number of taxa, since sitesRead is then Missing. The TooLong cases
    // must be tested before this one to keep their own messages.
    if (sitesRead != HeaderNumber::Read) {
        return refuse(outcome, in_.lineNumber(),
                      "expected the numbers of taxa and sites at the start of the file");
    }
    // Besides refusing an empty alignment, this keeps the division by taxa_ further down from
    // dividing by zero.
    if (taxa < 1) {
        return refuse(outcome, in_.lineNumber(),
                      "expected at least one taxon, found " + std::to_string(taxa));
    }
    if (taxa > kMostTaxa) {
        return refuse(outcome, in_.lineNumber(),
                      "expected at most " + std::to_string(kMostTaxa) +
                          " taxa, the most that Tavlo can hold, found " + std::to_string(taxa));
    }
    // Every taxon needs a line of its own in the first block.
    if (in_.sizeHint() > 0 && static_cast<std::size_t>(taxa) > in_.sizeHint()) {
        return refuse(outcome, in_.lineNumber(),
                      "expected a file that can hold " + std::to_string(taxa) +
                          " taxa, found only " + std::to_string(in_.sizeHint()) + " bytes");
    }
    // The header's site count is only passed on here; the number of sites really read comes from
    // blockStart_ at the end.
    outcome.headerSites = sites;
    outcome.headerLine = in_.lineNumber();
    // The two numbers are written anew from their values with one space between them; what follows
    // them on the header line is then copied as it was read.
    out_.write(std::to_string(taxa) + " " + std::to_string(sites));
    matrixFile_.write(std::to_string(taxa));
    matrixFile_.lineEnd();
    Line rest;
    if (in_.readLine(rest)) {
        writeLine(rest);
    }
    taxa_ = static_cast<std::size_t>(taxa);
    // The header's site count only sizes the matrix; a file cannot hold more
    // sites per taxon than it has bytes per taxon.
    std::size_t expected = sites > 0 ? static_cast<std::size_t>(sites) : 0;
    // From a pipe the header is all there is, and it may overstate: the
    // matrix then starts small and grows with what is read.
    expected = std::min(expected, in_.sizeHint() > 0 ? in_.sizeHint() / taxa_ + 1 : 4096);
    // Has to run before the first block asks for rows. For 5 taxa, a header claiming 1000000 sites
    // and a size hint of 1000 bytes, each row starts with room for 1000 / 5 + 1 = 201 sites.
    matrix_.reset(taxa_, expected);
    return true;
}

// Appends the sites among `x[from, to)` to `row` from `index` on and, for
// taxon 2, the reference characters at the same places to `row0`. Stores
// every character and advances only past sites, so the loop has no branch.
template <bool kFeedsReference>
std::size_t CollectPlain(const char* __restrict x, const char* __restrict r, std::size_t from,
                         std::size_t to, char* __restrict row, char* __restrict row0,
                         std::size_t index) {
    // For "A C" the space is stored in cell 1 and then overwritten by the C, leaving index at 2.
    // The store can touch a cell past the last site, but never one beyond index + (to - from) - 1
    // as counted from the starting index, which is the room that convert makes sure of.
    for (std::size_t p = from; p < to; ++p) {
        row[index] = x[p];
        if constexpr (kFeedsReference) {
            row0[index] = r[p];
        }
        index += IsSiteCharacter(x[p]) ? 1 : 0;
    }
    return index;
}

// Converts `x[from, to)` into `y` and collects it, one loop after the other.
template <ConversionMode kMode, bool kFeedsReference>
std::size_t ConvertPlain(const char* x, const char* r, char* y, std::size_t from, std::size_t to,
                         char* row, char* row0, std::size_t index) {
    if constexpr (kMode == ConversionMode::NormalToPoint) {
        // The matrix takes the normal form, so collect before the dots.
        MarkAgreements(x, r, y, from, to);
        return CollectPlain<kFeedsReference>(x, r, from, to, row, row0, index);
    } else {
        // Here the line as read still has dots, so the sites are collected from `y`, which must be
        // complete first.
        RestoreAgreements(x, r, y, from, to);
        return CollectPlain<kFeedsReference>(y, r, from, to, row, row0, index);
    }
}

}  // namespace

// Turns the mode and the presence of row0 into template arguments, so that the loops test neither
// per character. It also serves the wide loops, which pass it the rest of a span when a row lacks
// room for their full-width stores.
std::size_t ConvertPlain(ConversionMode mode, const ConversionSpan& s) {
    const bool feeds = s.row0 != nullptr;
    if (mode == ConversionMode::NormalToPoint) {
        return feeds ? ConvertPlain<ConversionMode::NormalToPoint, true>(
                           s.x, s.r, s.y, s.from, s.to, s.row, s.row0, s.index)
                     : ConvertPlain<ConversionMode::NormalToPoint, false>(
                           s.x, s.r, s.y, s.from, s.to, s.row, s.row0, s.index);
    }
    return feeds ? ConvertPlain<ConversionMode::PointToNormal, true>(s.x, s.r, s.y, s.from, s.to,
                                                                     s.row, s.row0, s.index)
                 : ConvertPlain<ConversionMode::PointToNormal, false>(s.x, s.r, s.y, s.from, s.to,
                                                                      s.row, s.row0, s.index);
}

namespace {

// Writes one taxon's converted line and adds its sites to its row, moving `index` on. False means
// either a site past the reference line, with `column` set from 1, or a matrix that may not grow,
// with overflowed_ set. The caller commits the output only after true.
template <bool kFeedsReference>
bool Converter::convert(const Line& line, std::size_t from, std::size_t taxon, std::size_t& index,
                        std::size_t& column) {
    const std::string_view x = line.text;
    const std::size_t length = x.size();
    const std::size_t common = std::min(length, reference_.size());
    for (std::size_t p = std::max(from, common); p < length; ++p) {
        if (IsSiteCharacter(x[p])) {
            column = p + 1;
            return false;
        }
    }
    // Only the characters that the conversion does not write are copied:
    // the name, and whatever lies past the reference line.
    char* y = out_.extend(length + (line.hasLineEnd ? kLineEnd.size() : 0));
    if (line.hasLineEnd) {
        std::memcpy(y + length, kLineEnd.data(), kLineEnd.size());
    }
    // The line and the reference share nothing past the name, as when the first block's reference
    // has 8 characters and names take 10. The check above found no sites further on, so a plain
    // copy is enough and `index` stays where it is.
    if (from >= common) {
        std::memcpy(y, x.data(), length);
        return true;
    }
    // Holds for the first block, whose lines start with a name. Later blocks come with from = 0,
    // which equals nameWidth_ only for a width of 0, and then nothing is copied. Since from <
    // common here, the line is longer than the name.
    if (from == nameWidth_) {
        std::memcpy(y, x.data(), nameWidth_);
    }
    if (length > common) {
        std::memcpy(y + common, x.data() + common, length - common);
    }
    // Takes every remaining character for a site, an upper bound that spares counting them first.
    // With index 60, 60 characters to come and a stride of 100, the row counts as too short even
    // if some of them are spaces.
    if (index + (length - from) > matrix_.stride()) {
        if (matrixFixed_) {
            overflowed_ = true;
            return false;
        }
        matrix_.reserveSites(index + (length - from), highWater_);
    }
    // The row pointers are taken only now, after any growth, so that they belong to the matrix as
    // it is. Only the conversion of taxon 2 passes row 0, so taxon 1's sites are collected exactly
    // once per block.
    const ConversionSpan span{x.data(),
                              reference_.data(),
                              y,
                              from,
                              common,
                              matrix_.row(taxon),
                              kFeedsReference ? matrix_.row(0) : nullptr,
                              index,
                              matrix_.stride()};
    index = convertSpan_(mode_, span);
    highWater_ = std::max(highWater_, index);
    return true;
}

// The line number is taken before the read, so it is that of the line about to come, or of the end
// of the input for the message. A held-back line brings its own number, because the reader has
// moved past it.
bool Converter::nextBlockLine(Line& line) {
    referenceLine_ = in_.lineNumber();
    if (hasPending_) {
        line = pending_;
        hasPending_ = false;
        referenceLine_ = pendingLine_;
        return true;
    }
    return in_.readLine(line);
}

// True does not always mean that a block was read: after the first block, the end of the input and
// a line too short to start a block also give true, with blockStart_ unchanged.
bool Converter::readBlock(bool first, ConversionOutcome& outcome) {
    separatorRead_ = false;
    Line line;
    if (!nextBlockLine(line)) {
        return !first ||
               refuse(outcome, referenceLine_,
                      "expected the first line of the first block, found the end of the file");
    }
    try {
        // The reference line is held whole while the block is read.
        if (line.text.size() > reference_.capacity()) {
            CheckMemoryRoom(line.text.size(), line.text.size(), reference_.capacity());
        }
        // The reference line goes out unchanged in both modes, since the other taxa's dots refer
        // to it.
        reference_.assign(line.text);
        writeLine(line);
    } catch (NotEnoughMemory& e) {
        e.atLine(referenceLine_);
        throw;
    }
    if (first) {
        matrix_.labels.push_back(Label(line.text, nameWidth_));
    } else if (line.text.size() + (line.hasLineEnd ? 1 : 0) <= 1) {
        // A line this short starts no block.
        return true;
    }
    const std::size_t start = first ? 0 : blockStart_;
    std::size_t taxon2Reached = start;
    // Starts at 1 because taxon 1's line is the reference itself. With a single taxon the loop
    // does not run, so row 0 receives nothing and the count of sites stays where it was.
    for (std::size_t taxon = 1; taxon < taxa_; ++taxon) {
        if (out_.failed()) {
            return false;
        }
        if (!readTaxonLine(first, taxon, start, taxon2Reached, outcome)) {
            return false;
        }
    }
    if (taxa_ > 1) {
        blockStart_ = taxon2Reached;
    }
    return true;
}

bool Converter::readTaxonLine(bool first, std::size_t taxon, std::size_t start,
                              std::size_t& taxon2Reached, ConversionOutcome& outcome) {
    const std::size_t lineNumber = in_.lineNumber();
    Line line;
    std::size_t column = 0;
    // A line cannot go on past the reference line with sites, so a run of
    // garbage is refused where it starts, not after it is all read.
    const LineReader::Bounded read =
        in_.readBoundedLine(line, reference_.size(), IsNotSite, column);
    if (read == LineReader::Bounded::End) {
        return refuse(outcome, lineNumber,
                      "expected the line of " + taxonName(taxon) + " of " + std::to_string(taxa_) +
                          " in the block that starts on line " + std::to_string(referenceLine_) +
                          ", found the end of the file");
    }
    // A line refused by the bounded read is incomplete: it skips both the comparison and the
    // conversion and goes straight to the message about a site past the first line, with the
    // column from the reader.
    const bool whole = read == LineReader::Bounded::Line;
    // The label is added before any check of the line, so that the messages below can name the
    // taxon.
    if (first) {
        matrix_.labels.push_back(Label(line.text, nameWidth_));
    }
    const std::size_t from = first ? nameWidth_ : 0;
    // Must come before convert<true>, which fills row 0 from the reference at the places where
    // taxon 2 has sites and relies on both having them in the same columns.
    if (whole && taxon == 1 && !matchesTaxon2(line, lineNumber, from, outcome)) {
        return false;
    }
    std::size_t index = start;
    bool converted = false;
    try {
        converted = whole && (taxon == 1 ? convert<true>(line, from, taxon, index, column)
                                         : convert<false>(line, from, taxon, index, column));
    } catch (NotEnoughMemory& e) {
        e.atLine(lineNumber);
        throw;
    }
    if (!converted) {
        return refuse(outcome, lineNumber,
                      "expected no site character past the block's first line (line " +
                          std::to_string(referenceLine_) + "), found one at column " +
                          std::to_string(column) + " of " + taxonName(taxon) +
                          (first && LooksLikeLongerName(line.text, nameWidth_) ? nameHint() : ""));
    }
    out_.commit();
    if (taxon == 1) {
        taxon2Reached = index;
        return true;
    }
    // If the block starts at 60 and taxon 2 reached 120, a taxon that stops at 119 is refused with
    // 60 sites expected and 59 found. This keeps every row at the same index when the next block
    // begins.
    if (index != taxon2Reached) {
        return refuse(outcome, lineNumber,
                      "expected " + std::to_string(taxon2Reached - start) + " sites for " +
                          taxonName(taxon) + " in this block as for " + taxonName(1) + ", found " +
                          std::to_string(index - start) +
                          (first && LooksLikeLongerName(line.text, nameWidth_) ? nameHint() : ""));
    }
    return true;
}

void Converter::absorbBlankLines(bool first) {
    Line line;
    for (;;) {
        // Both are noted before the read, so that they describe the start of the line if it turns
        // out to be the one held back.
        const std::size_t lineNumber = in_.lineNumber();
        const std::size_t offset = in_.consumed();
        if (in_.ranIntoEnd() || !in_.readLine(line)) {
            return;
        }
        if (!IsBlankLine(line.text)) {
            // Nothing may be read from here until nextBlockLine has used the line, as the next
            // read would make it invalid; hence the immediate return.
            pending_ = line;
            pendingLine_ = lineNumber;
            pendingOffset_ = offset;
            hasPending_ = true;
            return;
        }
        // Blank lines near the first block are kept as they are, while later ones lose their
        // blanks: a line of three spaces comes out empty.
        if (first) {
            writeLine(line);
        } else if (line.hasLineEnd) {
            out_.lineEnd();
        }
    }
}

bool Converter::readSeparator(bool first, ConversionOutcome& outcome) {
    const std::size_t lineNumber = in_.lineNumber();
    Line line;
    std::size_t column = 0;
    // Only characters after the third must be blank for the read to go on, so a long sequence line
    // is refused early. "xyz" passes as a separator; "xyz" with a space after it gets through the
    // read but fails IsSeparator, having four characters and not being blank.
    const LineReader::Bounded read = in_.readBoundedLine(line, 3, IsBlank, column);
    // A last block needs no separator. separatorRead_ stays false here, as readBlock left it.
    if (read == LineReader::Bounded::End) {
        return true;
    }
    if (read == LineReader::Bounded::Refused || !IsSeparator(line.text)) {
        return refuse(outcome, lineNumber,
                      "expected an empty line after the block that starts on line " +
                          std::to_string(referenceLine_));
    }
    if (first) {
        writeLine(line);
    } else if (line.hasLineEnd) {
        out_.lineEnd();
    }
    separatorRead_ = true;
    absorbBlankLines(first);
    return true;
}

ConversionOutcome Converter::run() {
    ConversionOutcome outcome;
    if (runFirst(outcome)) {
        runLater(outcome);
    }
    return outcome;
}

bool Converter::runFirst(ConversionOutcome& outcome) {
    return readHeader(outcome) && readBlock(true, outcome) && readSeparator(true, outcome);
}

// The reference line is not restored, since readBlock sets a new one at the start of each block.
// The high-water mark starts at blockStart because between blocks all rows end there.
void Converter::resume(BlockState& state) {
    taxa_ = state.taxa;
    nameWidth_ = state.nameWidth;
    blockStart_ = state.blockStart;
    highWater_ = state.blockStart;
    hasPending_ = state.hasNext;
    pending_ = state.next;
    pendingLine_ = state.nextLine;
    pendingOffset_ = state.nextOffset;
    matrixFixed_ = state.matrixFixed;
}

void Converter::save(BlockState& state) const {
    state.taxa = taxa_;
    state.nameWidth = nameWidth_;
    state.blockStart = blockStart_;
    state.hasNext = hasPending_;
    state.next = pending_;
    state.nextLine = pendingLine_;
    state.nextOffset = pendingOffset_;
    state.overflowed = overflowed_;
    // All three are needed: a held line means that the next block has already begun, and without a
    // separator the input ended right after a block.
    state.betweenBlocks = separatorRead_ && !hasPending_ && in_.ranIntoEnd();
}

// A held line is tested for first because it may be the last of the input: the reader has then run
// into the end although a block is still to be read. After a block the end is tested again, so
// that no separator is asked for.
bool Converter::runLater(ConversionOutcome& outcome) {
    // Once the converted alignment cannot be written (a full disk), reading
    // on is wasted: the writer keeps the failure for the run to report.
    while ((hasPending_ || !in_.ranIntoEnd()) && !out_.failed()) {
        if (!readBlock(false, outcome)) {
            return false;
        }
        if (in_.ranIntoEnd()) {
            break;
        }
        if (!readSeparator(false, outcome)) {
            return false;
        }
    }
    outcome.ok = true;
    outcome.siteCount = blockStart_;
    return true;
}

}  // namespace

ConversionOutcome ConversionPass(LineReader& in, TextWriter& out, TextWriter& matrixFile,
                                 ConversionMode mode, SiteMatrix& matrix, InstructionTier widest,
                                 std::size_t nameWidth) {
    Converter converter(in, out, matrixFile, mode, matrix, PickConversion(widest), nameWidth);
    ConversionOutcome outcome = converter.run();
    // After a refusal rows may be filled to different lengths, so the matrix gets its site count
    // only from a complete run.
    if (outcome.ok) {
        matrix.setSiteCount(outcome.siteCount);
    }
    return outcome;
}

ConversionOutcome ConvertFirstBlock(LineReader& in, TextWriter& out, TextWriter& matrixFile,
                                    ConversionMode mode, SiteMatrix& matrix, BlockState& state,
                                    InstructionTier widest, std::size_t nameWidth) {
    Converter converter(in, out, matrixFile, mode, matrix, PickConversion(widest), nameWidth);
    ConversionOutcome outcome;
    // Of the steps in Converter only runLater sets `ok`, so the result of the first block is
    // stored here.
    outcome.ok = converter.runFirst(outcome);
    converter.save(state);
    return outcome;
}

ConversionOutcome ConvertLaterBlocks(LineReader& in, TextWriter& out, ConversionMode mode,
                                     SiteMatrix& matrix, BlockState& state,
                                     InstructionTier widest) {
    // Later blocks write no matrix file line.
    TextWriter unused;
    Converter converter(in, out, unused, mode, matrix, PickConversion(widest), state.nameWidth);
    // Must come before runLater: without it taxa_ would be 0 and blocks would be read as if they
    // had no further taxa.
    converter.resume(state);
    ConversionOutcome outcome;
    converter.runLater(outcome);
    // Done after a refusal as well, so that the caller can see in state.overflowed whether the
    // matrix was too small.
    converter.save(state);
    return outcome;
}

}  // namespace tavlo
