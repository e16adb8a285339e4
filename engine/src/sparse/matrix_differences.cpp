/*
 * Converts between a matrix of cells and a set of stretches, and answers two questions about an
 * alignment: whether it uses protein letters and how many stretches its rows have on average.
 * Building the set is split into parts of rows that threads fill independently; the parts are then
 * joined on the caller's thread.
 */
#include "sparse/matrix_differences.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/parallel_for.h"
#include "count/site_rules.h"

namespace tavlo {

DifferenceSet MatrixDifferences(const SiteMatrix& matrix, unsigned threads) {
    std::string reference(matrix.rows() > 0 ? matrix.row(0) : nullptr,
                          matrix.rows() > 0 ? matrix.siteCount() : 0);
    DifferenceSet set(reference);
    constexpr std::size_t kRowsPerPart = 1024;
    const std::size_t parts = (matrix.rows() + kRowsPerPart - 1) / kRowsPerPart;
    // Placeholders, since a set cannot be made without a reference; each task replaces only its
    // own slot.
    std::vector<DifferenceSet> made(parts, DifferenceSet(std::string()));
    ParallelFor(ResolveThreads(threads), parts, [&](std::size_t p) {
        DifferenceSet part(reference);
        for (std::size_t r = p * kRowsPerPart; r < std::min(matrix.rows(), (p + 1) * kRowsPerPart);
             ++r) {
            part.addTaxon(matrix.row(r));
        }
        made[p] = std::move(part);
    });
    for (DifferenceSet& part : made) {
        // Joining in part order keeps taxon t at row t, whichever thread ended first. Row 0 is
        // compared with itself and so becomes a taxon without stretches.
        set.addTaxa(part);
        // Lets go of the part's entries once copied, so that they do not stay in memory beside
        // their copies.
        part = DifferenceSet(std::string());
    }
    return set;
}

void FillCells(const DifferenceSet& set, SiteMatrix& matrix) {
    // Moved out before the reset and back after it, so that the names survive whatever it does to
    // them.
    std::vector<std::string> labels = std::move(matrix.labels);
    std::vector<std::string> names = std::move(matrix.names);
    matrix.reset(set.taxa(), set.sites());
    matrix.setSiteCount(set.sites());
    matrix.labels = std::move(labels);
    matrix.names = std::move(names);
    std::string cells;
    for (std::size_t t = 0; t < set.taxa(); ++t) {
        cells.clear();
        set.appendCells(t, cells);
        std::copy(cells.begin(), cells.end(), matrix.row(t));
    }
}

bool DifferencesReadAsProtein(const DifferenceSet& set) {
    ByteSet used{};
    // The reference needs its own pass: taxon 0 has no stretches, and letters that all taxa share
    // appear in none.
    for (const char c : set.reference()) {
        used[static_cast<std::uint8_t>(c)] = true;
    }
    for (std::size_t t = 0; t < set.taxa(); ++t) {
        for (const Difference& d : set.of(t)) {
            used[d.letter()] = true;
        }
    }
    return HoldsProteinLetter(used);
}

double SampledStretches(const SiteMatrix& matrix) {
    const std::size_t rows = matrix.rows();
    if (rows == 0) {
        return 0;
    }
    constexpr std::size_t kSample = 256;
    const std::size_t step = std::max<std::size_t>(1, rows / kSample);
    DifferenceSet sample(std::string(matrix.row(0), matrix.siteCount()));
    // Past this many, the sample's mean is beyond what pays whatever the rest
    // hold: a diverse alignment is told from its first few rows.
    const double enough =
        static_cast<double>(kSample) * static_cast<double>(matrix.siteCount()) / 32;
    std::size_t taken = 0;
    for (std::size_t r = 0; r < rows; r += step) {
        sample.addTaxon(matrix.row(r));
        ++taken;
        // The limit is on the sample's total: for 3200 sites it is 256 * 3200 / 32 = 25600
        // stretches, a mean of 100 over 256 rows.
        if (static_cast<double>(sample.stretches()) > enough) {
            return static_cast<double>(matrix.siteCount());
        }
    }
    // Row 0 counts among the rows taken though it adds no stretches, so a matrix of one row gives
    // 0.
    return static_cast<double>(sample.stretches()) / static_cast<double>(taken);
}

}  // namespace tavlo
