#include "input/fasta_reader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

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

std::string Shown(char c) {
    if (static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) < 127) {
        return std::string("'") + c + "'";
    }
    return "the byte " + std::to_string(static_cast<unsigned char>(c));
}

class FastaReader {
public:
    FastaReader(LineReader& in, ConversionMode mode, std::size_t likelyBytes, SiteMatrix& matrix,
                std::vector<NamedTaxon>& taxa)
        : in_(in), mode_(mode), likelyBytes_(likelyBytes), matrix_(matrix), taxa_(taxa) {}

    ConversionOutcome run();

private:
    // One line of the input, whatever ended it; false when refused.
    bool takeLine(const Line& line, std::size_t lineNumber);
    bool startRecord(const Line& line, std::size_t lineNumber);
    bool endRecord();
    bool addSites(const Line& line, std::size_t lineNumber);
    bool refuse(std::size_t line, std::string problem) {
        outcome_.line = line;
        outcome_.problem = std::move(problem);
        return false;
    }
    [[nodiscard]] std::string record() const {
        return "record " + std::to_string(taxa_.size()) + " ('" + taxa_.back().name + "')";
    }

    LineReader& in_;
    ConversionMode mode_;
    std::size_t likelyBytes_;
    SiteMatrix& matrix_;
    std::vector<NamedTaxon>& taxa_;
    ConversionOutcome outcome_;
    // The first record's sites, until their number is known.
    std::string first_;
    std::size_t sites_ = 0;
    std::size_t filled_ = 0;  // sites of the current record
    std::string pieces_;
};

bool FastaReader::startRecord(const Line& line, std::size_t lineNumber) {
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
        return refuse(lineNumber, "expected the name of record " +
                                      std::to_string(taxa_.size() + 1) + " after '>'");
    }
    taxa_.push_back({std::string(text.substr(start, end - start)), lineNumber});
    filled_ = 0;
    if (taxa_.size() > 1) {
        matrix_.resizeRows(taxa_.size());
    }
    return true;
}

bool FastaReader::endRecord() {
    if (taxa_.size() == 1) {
        // Now the number of sites is known: rows of exactly that many cells,
        // as many as the input can hold when its size is known.
        sites_ = first_.size();
        const std::size_t likely =
            likelyBytes_ > 0 ? std::min<std::size_t>(likelyBytes_ / (sites_ + 3) + 1, 1U << 20)
                             : 64;
        matrix_.resetRows(likely, sites_);
        matrix_.resizeRows(1);
        std::memcpy(matrix_.row(0), first_.data(), sites_);
        std::string().swap(first_);
        return true;
    }
    if (filled_ != sites_) {
        return refuse(taxa_.back().line, "expected " + std::to_string(sites_) + " sites in " +
                                             record() + " as in the first record ('" +
                                             taxa_.front().name + "'), found " +
                                             std::to_string(filled_));
    }
    return true;
}

bool FastaReader::addSites(const Line& line, std::size_t lineNumber) {
    std::string_view text = line.text;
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
        text = pieces_;
    }
    if (taxa_.size() == 1) {
        first_.append(text);
        return true;
    }
    if (text.size() > sites_ - filled_) {
        return refuse(taxa_.back().line, "expected " + std::to_string(sites_) + " sites in " +
                                             record() + " as in the first record ('" +
                                             taxa_.front().name + "'), found more on line " +
                                             std::to_string(lineNumber));
    }
    const bool restore = mode_ == ConversionMode::PointToNormal;
    CopySites(text.data(), text.size(), matrix_.row(taxa_.size() - 1) + filled_,
              matrix_.row(0) + filled_, restore);
    filled_ += text.size();
    return true;
}

bool FastaReader::takeLine(const Line& line, std::size_t lineNumber) {
    if (!line.text.empty() && line.text.front() == '>') {
        return (taxa_.empty() || endRecord()) && startRecord(line, lineNumber);
    }
    if (taxa_.empty()) {
        return std::all_of(line.text.begin(), line.text.end(), IsBlank) ||
               refuse(lineNumber, "expected a record that starts with '>'");
    }
    return addSites(line, lineNumber);
}

ConversionOutcome FastaReader::run() {
    taxa_.clear();
    Line line;
    // Lines that ended at a lone carriage return, which the line reader
    // does not count.
    std::size_t returnLines = 0;
    for (;;) {
        std::size_t lineNumber = in_.lineNumber() + returnLines;
        if (!in_.readLine(line)) {
            break;
        }
        // A lone carriage return ends a line too, as in files with classic
        // Mac line ends.
        std::string_view rest = line.text;
        for (;;) {
            const std::size_t cr = rest.find('\r');
            const Line part{rest.substr(0, cr), true};
            if (!takeLine(part, lineNumber)) {
                return outcome_;
            }
            if (cr == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(cr + 1);
            ++lineNumber;
            ++returnLines;
        }
    }
    if (taxa_.empty()) {
        refuse(in_.lineNumber() + returnLines,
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

}  // namespace

ConversionOutcome ReadFasta(LineReader& in, ConversionMode mode, std::size_t likelyBytes,
                            SiteMatrix& matrix, std::vector<NamedTaxon>& taxa) {
    return FastaReader(in, mode, likelyBytes, matrix, taxa).run();
}

}  // namespace tavlo
