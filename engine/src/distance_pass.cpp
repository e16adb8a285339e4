#include "distance_pass.h"

#include <algorithm>
#include <array>
#include <vector>

#include "matrix_value.h"
#include "number_format.h"
#include "pair_counts.h"

namespace tavlo {

namespace {

constexpr std::string_view kStatisticsTitle =
    "Number of differences / number of sites compared (common gaps removed!)";

}  // namespace

void DistancePass(TextWriter& matrixFile, TextWriter& statisticsFile,
                  const ProcessSettings& settings, const SiteMatrix& matrix, unsigned threads) {
    statisticsFile.write(kStatisticsTitle);
    statisticsFile.lineEnd();
    statisticsFile.lineEnd();
    const std::size_t taxa = matrix.rows();
    if (taxa == 0) {
        return;
    }
    matrixFile.write(matrix.labels[0]);
    matrixFile.lineEnd();
    statisticsFile.write(matrix.labels[0]);
    statisticsFile.lineEnd();

    MatrixValueWriter values(settings, taxa * (taxa - 1) / 2);
    PairCounter counter(matrix, threads);
    std::vector<PairCount> counts;
    std::size_t first = 1;
    while (first < taxa) {
        // A block of rows at a time, so that a large alignment never holds
        // the whole triangle of counts.
        const std::size_t last = RowBlockEnd(first, taxa);
        counter.countRows(first, last, counts);
        for (std::size_t e = first; e < last; ++e) {
            std::string& m = matrixFile.buffer();
            std::string& s = statisticsFile.buffer();
            AppendPadded(m, matrix.labels[e], 13, true);
            AppendPadded(s, matrix.labels[e], 13, true);
            for (std::size_t j = 0; j < e; ++j) {
                const PairCount& c = counts[TriangleOffset(first, e, j)];
                values.append(m, c.diffs, c.compared);
                AppendCount(s, c.diffs, 5);
                s.push_back('/');
                AppendCount(s, c.compared, 5);
                s.push_back(' ');
            }
            matrixFile.lineEnd();
            statisticsFile.lineEnd();
            matrixFile.commit();
            statisticsFile.commit();
        }
        first = last;
    }
}

}  // namespace tavlo
