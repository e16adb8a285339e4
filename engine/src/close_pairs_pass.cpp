#include "close_pairs_pass.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "count/pair_counts.h"
#include "count/ruled_pair_counts.h"
#include "count/site_rules.h"
#include "distance_pass.h"
#include "output/matrix_layout.h"
#include "output/matrix_value.h"
#include "output/nearest_taxa.h"
#include "output/number_format.h"
#include "output/pair_lines.h"
#include "sparse/close_pair_search.h"
#include "sparse/difference_counts.h"
#include "sparse/difference_probe.h"
#include "sparse/matrix_differences.h"

namespace tavlo {

namespace {

// The value as the matrix writes it, without the padding of its field.
std::string_view Unpadded(const std::string& text) {
    // For "  0.25" the first and last positions are 2 and 5, which gives the four characters
    // "0.25"; text of spaces alone gives an empty view. The view points into `text`, so it must be
    // used before `text` changes.
    const std::size_t first = text.find_first_not_of(' ');
    const std::size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string_view()
                                      : std::string_view(text).substr(first, last - first + 1);
}

// Decides which pairs are kept and writes their lines, whichever way they
// were found.
class ClosePairWriter {
public:
    ClosePairWriter(TextWriter& matrixFile, TextWriter* statisticsFile,
                    const ProcessSettings& settings, const SiteMatrix& names,
                    const PairLimit& limit, const RuledSites& ruled, TaxonClusters* clusters,
                    std::size_t nearest = 0)
        : matrixFile_(matrixFile),
          statisticsFile_(statisticsFile),
          names_(names),
          limit_(limit),
          clusters_(clusters),
          model_(ruled.rules.model),
          values_(settings, ruled.rules.model) {
        if (nearest > 0) {
            nearest_.emplace(names.rows(), nearest, ruled.rules.model, settings.gamma);
        }
        if (statisticsFile != nullptr) {
            statisticsFile->write(StatisticsTitle(ruled));
            statisticsFile->lineEnd();
            statisticsFile->lineEnd();
        }
        const std::unique_ptr<MatrixLayoutWriter> header =
            MakeLayoutWriter(MatrixLayout::Long, names, settings, ruled.rules);
        header->begin(matrixFile);
    }

    // Writes pair (e, j), j < e, when it is kept, or holds it for the
    // nearest taxa.
    void offer(std::size_t e, std::size_t j, const PairCount& pair) {
        if (!limit_.keeps(pair)) {
            return;
        }
        if (clusters_ != nullptr) {
            clusters_->link(e, j);
        }
        if (nearest_) {
            nearest_->offer(e, j, pair);
            return;
        }
        write(e, j, pair);
    }

    // Writes each taxon's nearest taxa, once every pair was offered.
    void finish() {
        if (nearest_) {
            nearest_->take([this](std::size_t taxon, std::size_t neighbour, const PairCount& pair) {
                write(taxon, neighbour, pair);
            });
        }
    }

private:
    void write(std::size_t e, std::size_t j, const PairCount& pair) {
        const std::string_view name = Trimmed(names_.labels[e]);
        const std::string_view other = Trimmed(names_.labels[j]);
        value_.clear();
        values_.appendRow(value_, &pair, 1);
        AppendLongLine(matrixFile_.buffer(), name, other, pair, Unpadded(value_), model_);
        matrixFile_.commit();
        if (statisticsFile_ != nullptr) {
            AppendStatisticsLine(statisticsFile_->buffer(), name, other, pair);
            statisticsFile_->commit();
        }
    }

    TextWriter& matrixFile_;
    TextWriter* statisticsFile_;
    const SiteMatrix& names_;
    const PairLimit& limit_;
    TaxonClusters* clusters_;
    DistanceModel model_;
    MatrixValueWriter values_;
    std::string value_;
    std::optional<NearestTaxa> nearest_;
};

// The differences pay where a taxon differs from the first at a small share
// of the sites and the limit is below what a taxon differs by: then the
// keys of a close pair are rare and most pairs are never compared.
bool DifferencesPayFor(const SiteMatrix& matrix, std::uint64_t most) {
    return matrix.siteCount() < Difference::kLongestRun &&
           DifferencesPay(SampledStretches(matrix), static_cast<double>(matrix.siteCount()),
                          static_cast<double>(most));
}

void WriteFromDifferences(ClosePairWriter& writer, const DifferenceSet& differences,
                          const RuledSites& sites, std::uint64_t most, unsigned threads,
                          RunProgress* progress) {
    DifferenceCounter counter(differences, sites.rules);
    counter.prepareFast(threads);
    // The pairs come taxon by taxon, each with its earlier partners: one row
    // of lookups serves them all, and identical partners are counted once.
    DifferenceCounter::Row row(counter, true);
    bool selected = false;
    std::uint32_t current = 0;
    ForEachClosePair(counter, most, threads, [&](std::uint32_t later, std::uint32_t earlier) {
        if (!selected || later != current) {
            row.select(later);
            current = later;
            selected = true;
        }
        writer.offer(later, earlier, row.count(earlier));
    });
    if (progress != nullptr) {
        const std::size_t taxa = differences.taxa();
        progress->pairsCounted(taxa * (taxa - 1) / 2, taxa * (taxa - 1) / 2);
    }
}

}  // namespace

void ClosePairsPass(TextWriter& matrixFile, TextWriter* statisticsFile,
                    const ProcessSettings& settings, const SiteMatrix& matrix, unsigned threads,
                    const PairLimit& limit, RunProgress* progress, const ValueFile* valueFile,
                    const RuledSites* sites, TaxonClusters* clusters, RunOptions::PairSearch way,
                    std::size_t nearest) {
    static const RuledSites kDefaultRules;
    const RuledSites& ruled = sites != nullptr ? *sites : kDefaultRules;
    const DistanceModel model = ruled.rules.model;
    ClosePairWriter writer(matrixFile, statisticsFile, settings, matrix, limit, ruled, clusters,
                           nearest);
    const std::size_t taxa = matrix.rows();
    if (taxa < 2) {
        return;
    }
    const bool everyValue = valueFile != nullptr && valueFile->row;
    const std::uint64_t most = limit.mostDifferences(matrix.siteCount());
    // The nearest taxa of a limit that leaves no pair out come from every
    // pair, a block at a time: the search would hold all of the pairs.
    const bool everyPair = everyValue || (nearest > 0 && most >= matrix.siteCount());
    using Way = RunOptions::PairSearch;
    if (!everyPair && (way == Way::FromDifferences ||
                       (way == Way::Measured && DifferencesPayFor(matrix, most)))) {
        // The cells are recoded for the rules already.
        WriteFromDifferences(writer, MatrixDifferences(matrix, threads), ruled, most, threads,
                             progress);
        writer.finish();
        return;
    }
    RuledPairCounter counter(matrix, ruled, threads);
    PairCounts counts;
    counts.reserve(LargestRowBlock(taxa));
    for (std::size_t first = 1; first < taxa;) {
        const std::size_t last = RowBlockEnd(first, taxa);
        counter.countRows(first, last, counts);
        for (std::size_t e = first; e < last; ++e) {
            const PairCount* row = &counts[TriangleOffset(first, e, 0)];
            for (std::size_t j = 0; j < e; ++j) {
                writer.offer(e, j, row[j]);
            }
        }
        if (everyValue) {
            SendRowValues(counts, first, last, settings, *valueFile, model);
        }
        first = last;
        if (progress != nullptr) {
            progress->pairsCounted(last * (last - 1) / 2, taxa * (taxa - 1) / 2);
        }
    }
    writer.finish();
}

void ClosePairsOfDifferences(TextWriter& matrixFile, TextWriter* statisticsFile,
                             const ProcessSettings& settings, const SiteMatrix& names,
                             const DifferenceSet& differences, unsigned threads,
                             const PairLimit& limit, RunProgress* progress, const RuledSites& sites,
                             TaxonClusters* clusters, std::size_t nearest) {
    ClosePairWriter writer(matrixFile, statisticsFile, settings, names, limit, sites, clusters,
                           nearest);
    if (differences.taxa() < 2) {
        return;
    }
    WriteFromDifferences(writer, differences, sites, limit.mostDifferences(differences.sites()),
                         threads, progress);
    writer.finish();
}

}  // namespace tavlo
