#include "distance_pass.h"

#include <algorithm>
#include <array>
#include <vector>

#include "number_format.h"
#include "pair_counts.h"

namespace tavlo {

namespace {

constexpr std::string_view kStatisticsTitle =
    "Number of differences / number of sites compared (common gaps removed!)";

struct Field {
    int width;
    bool left;
};

Field FieldFor(const ProcessSettings& s) {
    if (s.asSimilarity != 0) {
        return s.asPercent != 0 ? Field{6, false} : Field{3, true};
    }
    return s.asPercent != 0 ? Field{5, false} : Field{3, true};
}

}  // namespace

void AppendMatrixValue(std::string& out, std::uint64_t diffs, std::uint64_t compared,
                       const ProcessSettings& settings) {
    const Field field = FieldFor(settings);
    if (compared == 0) {
        AppendPadded(out, kMissingValue, field.width, field.left);
        out.push_back(' ');
        return;
    }
    const float p = static_cast<float>(static_cast<double>(diffs) / static_cast<double>(compared));
    const double pd = p;
    double value = pd;
    if (settings.asSimilarity != 0) {
        value = settings.asPercent != 0 ? 100.0 - 100.0 * pd : 1.0 - pd;
    } else if (settings.asPercent != 0) {
        value = 100.0 * pd;
    }
    const std::size_t start = out.size();
    AppendFixed(out, value, settings.decimalPlaces);
    const std::size_t length = out.size() - start;
    const auto width = static_cast<std::size_t>(field.width);
    if (length < width) {
        if (field.left) {
            out.append(width - length, ' ');
        } else {
            out.insert(start, width - length, ' ');
        }
    }
    out.push_back(' ');
}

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
                AppendMatrixValue(m, c.diffs, c.compared, settings);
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
