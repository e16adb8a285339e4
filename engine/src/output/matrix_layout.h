// The layouts of the distance matrix file. Each is a writer of its own behind
// the distance pass's row loop, which hands it the counts of every row; the
// statistics file is the same in every layout.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/site_matrix.h"
#include "base/text_writer.h"
#include "count/pair_counts.h"
#include "output/matrix_value.h"
#include "tavlo/tavlo.h"

namespace tavlo {

// The field of a row label, left-justified ("%-13s"), in the PHYLIP layouts
// and in the statistics file.
inline constexpr int kLabelField = 13;

class MatrixLayoutWriter {
public:
    MatrixLayoutWriter() = default;
    virtual ~MatrixLayoutWriter() = default;
    MatrixLayoutWriter(const MatrixLayoutWriter&) = delete;
    MatrixLayoutWriter& operator=(const MatrixLayoutWriter&) = delete;

    // Writes what stands before row 1; in the PHYLIP layouts the readers
    // have written the matrix file's first line, the taxon count, already.
    virtual void begin(TextWriter& matrixFile) = 0;
    // Appends the text of row `e`, whose pairs with taxa 1 to e are `pairs`.
    // Called once for every e from 1 on, in any order, from several threads
    // at once, each with a `values` of its own.
    virtual void appendRow(std::string& text, std::size_t e, const PairCount* pairs,
                           MatrixValueWriter& values) = 0;
    // Writes what stands after the last row.
    virtual void end(TextWriter& matrixFile, unsigned threads) = 0;
    // True where end() reads the matrix's cells, so that they must be kept
    // to the end of the pass.
    [[nodiscard]] virtual bool readsCells() const { return false; }
};

// The values follow the model of `rules`, and a taxon against itself in the
// square layouts compares the sites that its drop rule keeps.
std::unique_ptr<MatrixLayoutWriter> MakeLayoutWriter(MatrixLayout layout, const SiteMatrix& matrix,
                                                     const ProcessSettings& settings,
                                                     const SiteRules& rules = {});

// A label without the spaces that pad it to its field.
std::string_view Trimmed(std::string_view label);

// Appends the values of a row text as MatrixValueWriter writes it (each in
// its padded field, a space after), each preceded by `separator`: the cells
// of a tsv or csv row.
void AppendValueCells(std::string& out, std::string_view row, char separator);

// The next value of a row text from `p` on, without its padding.
std::string_view NextValue(std::string_view row, std::size_t& p);

// A name as a csv cell: quoted, its quotes doubled, when it holds a
// separator, a quote or a line end, or starts or ends with a blank.
void AppendCsvField(std::string& out, std::string_view text);

// True for the layouts whose first line is the taxon count.
inline bool StartsWithTaxonCount(MatrixLayout layout) {
    return layout == MatrixLayout::Phylip || layout == MatrixLayout::Square;
}

}  // namespace tavlo
