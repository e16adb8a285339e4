/*
 * Reads FASTA text line by line into the rows of a site matrix. The first record's sites gather in
 * a string, because the row width is unknown until that record ends; later records are copied
 * straight into their rows and must match its length. A line that starts with '>' ends the current
 * record before it starts the next, so the last record has to be ended separately once the input
 * runs out. A refusal is stored in the outcome and passed up as false, which stops the reading.
 */
#include "input/fasta_reader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "base/memory_room.h"
#include "base/point_form.h"
#include "base/text_chars.h"

namespace tavlo {

namespace {

// True when every character is a site: one test a character and no branch,
// so that the loop runs on wide registers.
bool AllSites(std::string_view text) {
    unsigned bad = 0;
    for (const char c : text) {
        bad |= static_cast<unsigned>(!IsSiteCharacter(c));
    }
    return bad == 0;
}

// Restores the point form's dots from the reference row as they are copied.
void CopySites(const char* from, std::size_t n, char* to, const char* reference, bool restore) {
    if (!restore) {
        std::memcpy(to, from, n);
        return;
    }
    RestoreAgreements(from, reference, to, 0, n);
}

// Printable ASCII is quoted, other bytes are given by number: a tab becomes "the byte 9". The cast
// keeps bytes above 127 from turning negative where char is signed.
std::string Shown(char c) {
    if (static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) < 127) {
        return std::string("'") + c + "'";
    }
    return "the byte " + std::to_string(static_cast<unsigned char>(c));
}

}  // namespace

std::string FastaReader::record() const {
    return "record " + std::to_string(records()) + " ('" + taxa_.back().name + "')";
}

bool FastaReader::startRecord(const Line& line, std::size_t lineNumber) {
    // The caller has checked that the line starts with '>', so there is a first character to drop.
    const std::string_view text = line.text.substr(1);
    std::size_t start = 0;
    while (start < text.size() && IsBlank(text[start])) {
        ++start;
    }
    std::size_t end = start;
    while (end < text.size() && !IsBlank(text[end])) {
        ++end;
    }
    if (end == start) {
        return refuse(lineNumber, "expected the name of record " + std::to_string(records() + 1) +
                                      " after '>'");
    }
    // Added before the row is chosen, since records() counts this entry: with no records before,
    // the second record gets row 1.
    taxa_.push_back({std::string(text.substr(start, end - start)), lineNumber});
    filled_ = 0;
    taken_ = false;
    if (sink_ != nullptr) {
        row_ = records() > 1 ? sink_->rowFor() : 0;
        return true;
    }
    row_ = records() - 1;
    if (fixedRows_) {
        // A piece that holds more records than were counted in it is not
        // the piece that was planned.
        return records() <= matrix_.rows();
    }
    // The first record needs no row yet; endRecord() sizes the matrix once its length is known.
    if (records() > 1) {
        matrix_.resizeRows(records());
    }
    return true;
}

// May run twice for one record, when the line after it was held or is read on another reader; the
// second run must change nothing.
bool FastaReader::endRecord() {
    if (!sized_) {
        // Now the number of sites is known: rows of exactly that many cells,
        // as many as the input can hold when its size is known.
        sites_ = first_.size();
        // With 1000000 likely bytes and 97 sites this gives 1000000 / 100 + 1 = 10001 rows; the
        // cap is 1048576.
        const std::size_t likely =
            likelyBytes_ > 0 ? std::min<std::size_t>(likelyBytes_ / (sites_ + 3) + 1, 1U << 20)
                             : 64;
        const std::size_t window = sink_ != nullptr ? sink_->windowRows() : 1;
        matrix_.resetRows(sink_ != nullptr ? window : likely, sites_);
        matrix_.resizeRows(window);
        std::memcpy(matrix_.row(0), first_.data(), sites_);
        // Swapping with an empty string gives the memory back, which clear() need not do.
        std::string().swap(first_);
        firstName_ = taxa_.front().name;
        sized_ = true;
        // Lets a second call for the first record pass the length check.
        filled_ = sites_;
    } else if (filled_ != sites_) {
        return refuse(taxa_.back().line, "expected " + std::to_string(sites_) + " sites in " +
                                             record() + " as in the first record ('" + firstName_ +
                                             "'), found " + std::to_string(filled_));
    }
    if (sink_ != nullptr && !taken_) {
        taken_ = true;
        sink_->take(matrix_.row(row_), sites_);
    }
    return true;
}

bool FastaReader::addSites(const Line& line, std::size_t lineNumber) {
    std::string_view text = line.text;
    // An empty line passes this test and adds nothing, so empty lines within a record do no harm.
    if (!AllSites(text)) {
        // Blanks between the sites are left out; anything else is refused.
        pieces_.clear();
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (IsSiteCharacter(c)) {
                pieces_.push_back(c);
            } else if (!IsBlank(c)) {
                return refuse(lineNumber, "expected only sites ('-' to 'z') and blanks in " +
                                              record() + ", found " + Shown(c) + " at column " +
                                              std::to_string(i + 1));
            }
        }
        // The view now points into pieces_, which must stay unchanged until the sites are copied
        // below.
        text = pieces_;
    }
    if (!sized_) {
        // Until the first record ends its sites are held apart, in a string
        // that doubles as the record grows.
        if (first_.size() + text.size() > first_.capacity()) {
            // With 90 sites held, room for 100 and 20 more to come, room for max(110, 200) = 200
            // is checked before the append.
            const std::size_t grown = std::max(first_.size() + text.size(), 2 * first_.capacity());
            CheckMemoryRoom(grown, grown, first_.capacity());
        }
        first_.append(text);
        return true;
    }
    // filled_ never exceeds sites_ here, so the subtraction cannot wrap. The test must precede the
    // copy, which would otherwise run past the row: with 8 of 10 sites filled, 3 more are refused.
    if (text.size() > sites_ - filled_) {
        return refuse(taxa_.back().line, "expected " + std::to_string(sites_) + " sites in " +
                                             record() + " as in the first record ('" + firstName_ +
                                             "'), found more on line " +
                                             std::to_string(lineNumber));
    }
    const bool restore = mode_ == ConversionMode::PointToNormal;
    // Both rows are offset by filled_, so a dot reads the first record's site in its own column
    // even when the two records break their lines differently.
    CopySites(text.data(), text.size(), matrix_.row(row_) + filled_, matrix_.row(0) + filled_,
              restore);
    filled_ += text.size();
    return true;
}

bool FastaReader::takeLine(const Line& line, std::size_t lineNumber) {
    try {
        if (!line.text.empty() && line.text.front() == '>') {
            // The order matters: startRecord() adds a taxon and resets filled_, both of which
            // endRecord() needs for the record that is ending.
            return (taxa_.empty() || endRecord()) && startRecord(line, lineNumber);
        }
        if (taxa_.empty()) {
            // Blank lines before the first record are passed over.
            return std::all_of(line.text.begin(), line.text.end(), IsBlank) ||
                   refuse(lineNumber, "expected a record that starts with '>'");
        }
        return addSites(line, lineNumber);
    } catch (NotEnoughMemory& e) {
        e.atLine(lineNumber);
        throw;
    }
}

bool FastaReader::takeSplit(std::string_view text, std::size_t lineNumber) {
    // A lone carriage return ends a line too, as in files with classic Mac
    // line ends.
    for (;;) {
        const std::size_t cr = text.find('\r');
        const Line part{text.substr(0, cr), true};
        if (!takeLine(part, lineNumber)) {
            return false;
        }
        if (cr == std::string_view::npos) {
            return true;
        }
        text.remove_prefix(cr + 1);
        ++lineNumber;
        ++returnLines_;
    }
}

FastaReader::Step FastaReader::takeLines(LineReader& in, bool hold) {
    Line line;
    for (;;) {
        // Taken before the line is read, so that it marks where the line starts.
        const std::size_t offset = in.consumed();
        const std::size_t lineNumber = in.lineNumber() + returnLines_;
        if (!in.readLine(line)) {
            return Step::Ended;
        }
        // A second record that starts after a lone carriage return is not seen here; takeSplit()
        // takes it, and the reading then runs to the end without holding.
        if (hold && taxa_.size() == 1 && !line.text.empty() && line.text.front() == '>') {
            if (!endRecord()) {
                return Step::Refused;
            }
            held_.assign(line.text);
            holding_ = true;
            heldOffset_ = offset;
            heldLine_ = lineNumber;
            return Step::Held;
        }
        if (!takeSplit(line.text, lineNumber)) {
            return Step::Refused;
        }
    }
}

bool FastaReader::readFirstRecord(LineReader& in) {
    taxa_.clear();
    return takeLines(in, true) == Step::Held;
}

void FastaReader::resumeAfter() {
    holding_ = false;
    // The count belonged to the previous reader's lines and would shift the new reader's numbers.
    returnLines_ = 0;
    // The last record was read whole, and taken where there is a sink.
    filled_ = sites_;
    if (sink_ != nullptr) {
        taken_ = true;
        return;
    }
    // Makes rows for the records that were read elsewhere, so the next one goes below them.
    matrix_.resizeRows(records());
}

bool FastaReader::readRecords(LineReader& in, std::size_t before, std::size_t sites,
                              const std::string& firstName) {
    before_ = before;
    fixedRows_ = true;
    // The matrix is sized already, so endRecord() must only check lengths and never reset the
    // rows.
    sized_ = true;
    sites_ = sites;
    firstName_ = firstName;
    const std::size_t firstLine = in.lineNumber();
    // The first name must stand on the piece's first line, so even a leading blank line fails.
    // endRecord() closes the last record, which no '>' follows.
    return takeLines(in, false) == Step::Ended && !taxa_.empty() &&
           taxa_.front().line == firstLine && endRecord() && returnLines_ == 0;
}

ConversionOutcome FastaReader::finish(LineReader& in) {
    // A refusal from readFirstRecord() stands; nothing more is read.
    if (!outcome_.problem.empty()) {
        return outcome_;
    }
    if (holding_) {
        holding_ = false;
        // Taking the held line ends the first record again, then starts the second.
        if (!takeSplit(held_, heldLine_)) {
            return outcome_;
        }
    }
    if (takeLines(in, false) != Step::Ended) {
        return outcome_;
    }
    if (taxa_.empty()) {
        refuse(in.lineNumber() + returnLines_,
               "expected a record that starts with '>', found the end of the file");
        return outcome_;
    }
    if (!endRecord()) {
        return outcome_;
    }
    matrix_.setSiteCount(sites_);
    outcome_.ok = true;
    outcome_.siteCount = sites_;
    return outcome_;
}

ConversionOutcome FastaReader::run(LineReader& in) {
    taxa_.clear();
    return finish(in);
}

ConversionOutcome ReadFasta(LineReader& in, ConversionMode mode, std::size_t likelyBytes,
                            SiteMatrix& matrix, std::vector<NamedTaxon>& taxa) {
    return FastaReader(mode, likelyBytes, matrix, taxa).run(in);
}

}  // namespace tavlo
