#include "close_pairs_pass.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "count/pair_counts.h"
#include "count/ruled_pair_counts.h"
#include "count/site_rules.h"
#include "distance_pass.h"
#include "output/matrix_layout.h"
#include "output/matrix_value.h"
#include "output/number_format.h"

namespace tavlo {

namespace {

// The value as the matrix writes it, without the padding of its field.
std::string_view Unpadded(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    const std::size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string_view()
                                      : std::string_view(text).substr(first, last - first + 1);
}

// Both names and the differences, tab-separated, as each line of the close
// pairs and of their statistics begins.
void AppendPair(std::string& out, std::string_view name, std::string_view other,
                std::uint64_t diffs) {
    out.append(name);
    out.push_back('\t');
    out.append(other);
    out.push_back('\t');
    AppendCount(out, diffs, 0);
}

}  // namespace

void ClosePairsPass(TextWriter& matrixFile, TextWriter* statisticsFile,
                    const ProcessSettings& settings, const SiteMatrix& matrix, unsigned threads,
                    const PairLimit& limit, RunProgress* progress, const ValueFile* valueFile,
                    const RuledSites* sites, TaxonClusters* clusters) {
    static const RuledSites kDefaultRules;
    const RuledSites& ruled = sites != nullptr ? *sites : kDefaultRules;
    const DistanceModel model = ruled.rules.model;
    const auto keeps = [&](const PairCount& pair) { return limit.keeps(pair); };
    if (statisticsFile != nullptr) {
        statisticsFile->write(StatisticsTitle(ruled.rules));
        statisticsFile->lineEnd();
        statisticsFile->lineEnd();
    }
    const std::unique_ptr<MatrixLayoutWriter> header =
        MakeLayoutWriter(MatrixLayout::Long, matrix, settings, ruled.rules);
    header->begin(matrixFile);
    const std::size_t taxa = matrix.rows();
    if (taxa < 2) {
        return;
    }
    MatrixValueWriter values(settings, model);
    RuledPairCounter counter(matrix, ruled, threads);
    PairCounts counts;
    counts.reserve(LargestRowBlock(taxa));
    std::string value;
    for (std::size_t first = 1; first < taxa;) {
        const std::size_t last = RowBlockEnd(first, taxa);
        counter.countRows(first, last, counts);
        for (std::size_t e = first; e < last; ++e) {
            const PairCount* row = &counts[TriangleOffset(first, e, 0)];
            const std::string_view name = Trimmed(matrix.labels[e]);
            for (std::size_t j = 0; j < e; ++j) {
                if (!keeps(row[j])) {
                    continue;
                }
                if (clusters != nullptr) {
                    clusters->link(e, j);
                }
                const std::string_view other = Trimmed(matrix.labels[j]);
                std::string& text = matrixFile.buffer();
                AppendPair(text, name, other, row[j].diffs);
                text.push_back('\t');
                AppendCount(text, row[j].compared, 0);
                text.push_back('\t');
                value.clear();
                values.appendRow(value, &row[j], 1);
                text.append(Unpadded(value));
                if (model == DistanceModel::K2p) {
                    text.push_back('\t');
                    AppendCount(text, row[j].transitions, 0);
                    text.push_back('\t');
                    AppendCount(text, row[j].diffs - row[j].transitions, 0);
                }
                text.append(kLineEnd);
                matrixFile.commit();
                if (statisticsFile != nullptr) {
                    std::string& stat = statisticsFile->buffer();
                    AppendPair(stat, name, other, row[j].diffs);
                    stat.push_back('/');
                    AppendCount(stat, row[j].compared, 0);
                    stat.append(kLineEnd);
                    statisticsFile->commit();
                }
            }
        }
        if (valueFile != nullptr && valueFile->row) {
            SendRowValues(counts, first, last, settings, *valueFile, model);
        }
        first = last;
        if (progress != nullptr) {
            progress->pairsCounted(last * (last - 1) / 2, taxa * (taxa - 1) / 2);
        }
    }
}

}  // namespace tavlo
