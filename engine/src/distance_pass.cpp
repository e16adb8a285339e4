#include "distance_pass.h"

#include <algorithm>
#include <vector>

#include "matrix_layout.h"
#include "matrix_value.h"
#include "number_format.h"
#include "pair_counts.h"
#include "parallel_for.h"

namespace tavlo {

namespace {

constexpr std::string_view kStatisticsTitle =
    "Number of differences / number of sites compared (common gaps removed!)";

// Rows are formatted in groups of about this many values: several threads
// share a group, and its text stays small beside the site matrix.
constexpr std::size_t kValuesPerGroup = std::size_t{1} << 20;
// Below this many values a group is formatted on one thread.
constexpr std::size_t kValuesToShare = std::size_t{1} << 16;

struct RowsText {
    std::string matrix;
    std::string statistics;
};

// Formats rows [from, to) of the block of counts that starts at row `first`.
void FormatRows(const SiteMatrix& m, const PairCounts& counts, std::size_t first, std::size_t from,
                std::size_t to, MatrixLayoutWriter& layout, MatrixValueWriter& values,
                std::string& matrixText, std::string& statisticsText) {
    for (std::size_t e = from; e < to; ++e) {
        AppendPadded(statisticsText, m.labels[e], 13, true);
        const PairCount* row = &counts[TriangleOffset(first, e, 0)];
        layout.appendRow(matrixText, e, row, values);
        AppendCountPairs(statisticsText, row, e);
        statisticsText.append(kLineEnd);
    }
}

}  // namespace

void DistancePass(TextWriter& matrixFile, TextWriter& statisticsFile,
                  const ProcessSettings& settings, const SiteMatrix& matrix, unsigned threads) {
    const std::unique_ptr<MatrixLayoutWriter> layout =
        MakeLayoutWriter(MatrixLayout::Phylip, matrix, settings);
    DistancePass(matrixFile, statisticsFile, settings, matrix, threads, *layout);
}

void DistancePass(TextWriter& matrixFile, TextWriter& statisticsFile,
                  const ProcessSettings& settings, const SiteMatrix& matrix, unsigned threads,
                  MatrixLayoutWriter& layout) {
    statisticsFile.write(kStatisticsTitle);
    statisticsFile.lineEnd();
    statisticsFile.lineEnd();
    const std::size_t taxa = matrix.rows();
    if (taxa == 0) {
        return;
    }
    layout.begin(matrixFile);
    statisticsFile.write(matrix.labels[0]);
    statisticsFile.lineEnd();

    const unsigned workers = ResolveThreads(threads);
    MatrixValueWriter values(settings, taxa * (taxa - 1) / 2);
    PairCounter counter(matrix, threads);
    PairCounts counts;
    std::vector<RowsText> pieces;
    std::vector<std::size_t> bounds;
    std::size_t first = 1;
    while (first < taxa) {
        // A block of rows at a time, so that a large alignment never holds
        // the whole triangle of counts.
        const std::size_t last = RowBlockEnd(first, taxa);
        counter.countRows(first, last, counts);
        std::size_t from = first;
        while (from < last) {
            std::size_t to = from + 1;
            std::size_t group = from;
            while (to < last && group + to <= kValuesPerGroup) {
                group += to;
                ++to;
            }
            if (workers < 2 || group < kValuesToShare) {
                // Row by row, so that the writers' buffers never outgrow their
                // flush size.
                for (std::size_t e = from; e < to; ++e) {
                    FormatRows(matrix, counts, first, e, e + 1, layout, values, matrixFile.buffer(),
                               statisticsFile.buffer());
                    matrixFile.commit();
                    statisticsFile.commit();
                }
            } else {
                // Split the group into pieces of about equal numbers of values;
                // each piece is written into its own text, in row order.
                const std::size_t share = std::max<std::size_t>(group / workers, 1);
                bounds.assign(1, from);
                std::size_t filled = 0;
                for (std::size_t e = from; e < to; ++e) {
                    filled += e;
                    if (filled >= share && e + 1 < to) {
                        bounds.push_back(e + 1);
                        filled = 0;
                    }
                }
                bounds.push_back(to);
                pieces.resize(bounds.size() - 1);
                ParallelFor(workers, pieces.size(), [&](std::size_t i) {
                    MatrixValueWriter own(settings, 0);
                    pieces[i].matrix.clear();
                    pieces[i].statistics.clear();
                    FormatRows(matrix, counts, first, bounds[i], bounds[i + 1], layout, own,
                               pieces[i].matrix, pieces[i].statistics);
                });
                for (const RowsText& piece : pieces) {
                    matrixFile.write(piece.matrix);
                    statisticsFile.write(piece.statistics);
                }
            }
            from = to;
        }
        first = last;
    }
    layout.end(matrixFile, threads);
}

}  // namespace tavlo
