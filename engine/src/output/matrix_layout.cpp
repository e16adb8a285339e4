#include "output/matrix_layout.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/large_block.h"
#include "base/memory_room.h"
#include "base/parallel_for.h"
#include "count/site_rules.h"
#include "output/number_format.h"

namespace tavlo {

std::string_view Trimmed(std::string_view label) {
    const std::size_t end = label.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : label.substr(0, end + 1);
}

// Appends the values of a row text as MatrixValueWriter writes it (each in
// its padded field, a space after), each preceded by `separator`.
void AppendValueCells(std::string& out, std::string_view row, char separator) {
    std::size_t p = 0;
    while (p < row.size()) {
        while (p < row.size() && row[p] == ' ') {
            ++p;
        }
        const std::size_t start = p;
        while (p < row.size() && row[p] != ' ') {
            ++p;
        }
        if (p > start) {
            out.push_back(separator);
            out.append(row.substr(start, p - start));
        }
    }
}

// The next value of a row text from `p` on, without its padding.
std::string_view NextValue(std::string_view row, std::size_t& p) {
    while (p < row.size() && row[p] == ' ') {
        ++p;
    }
    const std::size_t start = p;
    while (p < row.size() && row[p] != ' ') {
        ++p;
    }
    return row.substr(start, p - start);
}

// A CSV field: quoted, its quotes doubled, when it holds a separator, a quote
// or a line end, or starts or ends with a blank.
void AppendCsvField(std::string& out, std::string_view text) {
    const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) {
        out.append(text);
        return;
    }
    out.push_back('"');
    for (const char c : text) {
        if (c == '"') {
            out.push_back('"');
        }
        out.push_back(c);
    }
    out.push_back('"');
}

namespace {

class LowerTriangleWriter final : public MatrixLayoutWriter {
public:
    explicit LowerTriangleWriter(const SiteMatrix& matrix) : matrix_(matrix) {}
    void begin(TextWriter& matrixFile) override {
        matrixFile.write(matrix_.labels[0]);
        matrixFile.lineEnd();
    }
    void appendRow(std::string& text, std::size_t e, const PairCount* pairs,
                   MatrixValueWriter& values) override {
        AppendPadded(text, matrix_.labels[e], kLabelField, true);
        values.appendRow(text, pairs, e);
        text.append(kLineEnd);
    }
    void end(TextWriter& /*matrixFile*/, unsigned /*threads*/) override {}

private:
    const SiteMatrix& matrix_;
};

// Under K2p two columns follow the value, so that the columns before it
// stay where they are.
class LongWriter final : public MatrixLayoutWriter {
public:
    LongWriter(const SiteMatrix& matrix, bool substitutions)
        : matrix_(matrix), substitutions_(substitutions) {}
    void begin(TextWriter& matrixFile) override {
        matrixFile.write("taxon1\ttaxon2\tdifferences\tcompared\tvalue");
        if (substitutions_) {
            matrixFile.write("\ttransitions\ttransversions");
        }
        matrixFile.lineEnd();
    }
    void appendRow(std::string& text, std::size_t e, const PairCount* pairs,
                   MatrixValueWriter& values) override {
        thread_local std::string row;
        row.clear();
        values.appendRow(row, pairs, e);
        const std::string_view name = matrix_.name(e);
        std::size_t p = 0;
        for (std::size_t j = 0; j < e; ++j) {
            text.append(name);
            text.push_back('\t');
            text.append(matrix_.name(j));
            text.push_back('\t');
            AppendCount(text, pairs[j].diffs, 0);
            text.push_back('\t');
            AppendCount(text, pairs[j].compared, 0);
            text.push_back('\t');
            text.append(NextValue(row, p));
            if (substitutions_) {
                text.push_back('\t');
                AppendCount(text, pairs[j].transitions, 0);
                text.push_back('\t');
                AppendCount(text, pairs[j].diffs - pairs[j].transitions, 0);
            }
            text.append(kLineEnd);
        }
    }
    void end(TextWriter& /*matrixFile*/, unsigned /*threads*/) override {}

private:
    const SiteMatrix& matrix_;
    bool substitutions_;
};

// The square layouts need the pairs above the diagonal as well, which the row
// loop gives only with later rows: they keep the counts of every pair (eight
// bytes a pair while the counts fit in 32 bits) and write all rows at the end.
class SquareWriter final : public MatrixLayoutWriter {
public:
    enum class Kind { Phylip, Tsv, Csv };

    SquareWriter(const SiteMatrix& matrix, const ProcessSettings& settings, const SiteRules& rules,
                 Kind kind)
        : matrix_(matrix), settings_(settings), rules_(rules), kind_(kind) {
        const std::size_t taxa = matrix.rows();
        const std::size_t pairs = taxa * (taxa - (taxa > 0 ? 1 : 0)) / 2;
        // Every cell gets written: a block past the memory left would end
        // in the kernel's out-of-memory kill, not in a refusal.
        const std::size_t cell =
            matrix.siteCount() <= UINT32_MAX ? sizeof(NarrowCount) : sizeof(PairCount);
        if (pairs <= SIZE_MAX / cell) {
            CheckMemoryRoom(pairs * cell, pairs * cell, 0);
        }
        if (matrix.siteCount() <= UINT32_MAX) {
            narrow_ = MakeLargeArray<NarrowCount>(pairs);
            // Four bytes more a pair, only where the values need them.
            if (rules.model == DistanceModel::K2p) {
                transitions_ = MakeLargeArray<std::uint32_t>(pairs);
            }
        } else {
            wide_ = MakeLargeArray<PairCount>(pairs);
        }
    }

    void begin(TextWriter& matrixFile) override {
        if (kind_ == Kind::Phylip) {
            return;
        }
        const char separator = kind_ == Kind::Csv ? ',' : '\t';
        std::string& text = matrixFile.buffer();
        for (std::size_t t = 0; t < matrix_.rows(); ++t) {
            text.push_back(separator);
            appendName(text, t);
        }
        text.append(kLineEnd);
        matrixFile.commit();
    }

    void appendRow(std::string& /*text*/, std::size_t e, const PairCount* pairs,
                   MatrixValueWriter& /*values*/) override {
        const std::size_t at = TriangleOffset(0, e, 0);
        for (std::size_t j = 0; j < e; ++j) {
            if (narrow_ != nullptr) {
                if (transitions_ != nullptr) {
                    transitions_[at + j] = static_cast<std::uint32_t>(pairs[j].transitions);
                }
                narrow_[at + j] = {static_cast<std::uint32_t>(pairs[j].diffs),
                                   static_cast<std::uint32_t>(pairs[j].compared)};
            } else {
                wide_[at + j] = pairs[j];
            }
        }
    }

    // The diagonal counts each taxon's own sites.
    [[nodiscard]] bool readsCells() const override { return true; }

    void end(TextWriter& matrixFile, unsigned threads) override {
        const std::size_t taxa = matrix_.rows();
        // Rows in pieces of about this many values, formatted side by side.
        constexpr std::size_t kValuesPerPiece = std::size_t{1} << 16;
        const std::size_t rowsPerPiece =
            std::max<std::size_t>(1, kValuesPerPiece / std::max<std::size_t>(taxa, 1));
        const unsigned workers = ResolveThreads(threads);
        const std::size_t piecesAtOnce = std::max<std::size_t>(workers, 1) * 4;
        std::vector<std::string> texts;
        // A failed write (a full disk) ends the rows: nothing more would reach the file.
        for (std::size_t from = 0; from < taxa && !matrixFile.failed();
             from += rowsPerPiece * piecesAtOnce) {
            const std::size_t pieces =
                std::min(piecesAtOnce, (taxa - from + rowsPerPiece - 1) / rowsPerPiece);
            texts.resize(pieces);
            ParallelFor(workers, pieces, [&](std::size_t i) {
                MatrixValueWriter values(settings_, rules_.model);
                std::vector<PairCount> row(taxa);
                std::string scratch;
                texts[i].clear();
                const std::size_t first = from + i * rowsPerPiece;
                const std::size_t last = std::min(taxa, first + rowsPerPiece);
                for (std::size_t e = first; e < last; ++e) {
                    fillRow(e, row);
                    appendSquareRow(texts[i], e, row, values, scratch);
                }
            });
            for (const std::string& text : texts) {
                matrixFile.write(text);
            }
        }
    }

private:
    struct NarrowCount {
        std::uint32_t diffs;
        std::uint32_t compared;
    };

    [[nodiscard]] PairCount pair(std::size_t e, std::size_t j) const {
        const std::size_t at = TriangleOffset(0, e, j);
        if (narrow_ != nullptr) {
            return {narrow_[at].diffs, narrow_[at].compared,
                    transitions_ != nullptr ? transitions_[at] : 0};
        }
        return wide_[at];
    }

    // A taxon against itself: no differences over its sites that are no gap
    // (the rules have made every cell they drop a gap) and, under the
    // ambiguous rule, no ambiguous character.
    [[nodiscard]] PairCount diagonal(std::size_t e) const {
        const char* row = matrix_.row(e);
        const char* end = row + matrix_.siteCount();
        std::size_t dropped =
            rules_.drop == SiteDrop::None ? 0 : static_cast<std::size_t>(std::count(row, end, '-'));
        if (rules_.drop == SiteDrop::Ambiguous) {
            dropped += static_cast<std::size_t>(std::count(row, end, kAmbiguousMark));
        }
        return {0, matrix_.siteCount() - dropped};
    }

    void fillRow(std::size_t e, std::vector<PairCount>& row) const {
        for (std::size_t j = 0; j < e; ++j) {
            row[j] = pair(e, j);
        }
        row[e] = diagonal(e);
        for (std::size_t j = e + 1; j < row.size(); ++j) {
            row[j] = pair(j, e);
        }
    }

    void appendName(std::string& text, std::size_t t) const {
        const std::string_view name = matrix_.name(t);
        if (kind_ == Kind::Csv) {
            AppendCsvField(text, name);
        } else {
            text.append(name);
        }
    }

    void appendSquareRow(std::string& text, std::size_t e, const std::vector<PairCount>& row,
                         MatrixValueWriter& values, std::string& scratch) const {
        if (kind_ == Kind::Phylip) {
            AppendPadded(text, matrix_.labels[e], kLabelField, true);
            values.appendRow(text, row.data(), row.size());
        } else {
            appendName(text, e);
            scratch.clear();
            values.appendRow(scratch, row.data(), row.size());
            AppendValueCells(text, scratch, kind_ == Kind::Csv ? ',' : '\t');
        }
        text.append(kLineEnd);
    }

    const SiteMatrix& matrix_;
    ProcessSettings settings_;
    SiteRules rules_;
    Kind kind_;
    std::unique_ptr<NarrowCount[], LargeBlockDeleter<NarrowCount>> narrow_;
    std::unique_ptr<std::uint32_t[], LargeBlockDeleter<std::uint32_t>> transitions_;
    std::unique_ptr<PairCount[], LargeBlockDeleter<PairCount>> wide_;
};

}  // namespace

std::unique_ptr<MatrixLayoutWriter> MakeLayoutWriter(MatrixLayout layout, const SiteMatrix& matrix,
                                                     const ProcessSettings& settings,
                                                     const SiteRules& rules) {
    switch (layout) {
        case MatrixLayout::Square:
            return std::make_unique<SquareWriter>(matrix, settings, rules,
                                                  SquareWriter::Kind::Phylip);
        case MatrixLayout::Tsv:
            return std::make_unique<SquareWriter>(matrix, settings, rules, SquareWriter::Kind::Tsv);
        case MatrixLayout::Csv:
            return std::make_unique<SquareWriter>(matrix, settings, rules, SquareWriter::Kind::Csv);
        case MatrixLayout::Long:
            return std::make_unique<LongWriter>(matrix, rules.model == DistanceModel::K2p);
        case MatrixLayout::Phylip:
            break;
    }
    return std::make_unique<LowerTriangleWriter>(matrix);
}

}  // namespace tavlo
