#include "distance_pass.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "base/parallel_for.h"
#include "count/distance_model.h"
#include "count/pair_counts.h"
#include "count/ruled_pair_counts.h"
#include "output/matrix_layout.h"
#include "output/matrix_value.h"
#include "output/number_format.h"
#include "sparse/difference_blocks.h"
#include "sparse/difference_set.h"
#include "sparse/matrix_differences.h"

namespace tavlo {

namespace {

// Rows are formatted in groups of about this many values: several threads
// share a group, and its text stays small beside the site matrix.
constexpr std::size_t kValuesPerGroup = std::size_t{1} << 19;
// Below this many values a group is formatted on one thread.
constexpr std::size_t kValuesToShare = std::size_t{1} << 16;

struct RowsText {
    std::string matrix;
    std::string statistics;
};

// Formats rows [from, to) of the block of counts that starts at row `first`.
// The matrix file's text of a row comes from the layout.
void FormatRows(const SiteMatrix& m, const PairCounts& counts, std::size_t first, std::size_t from,
                std::size_t to, MatrixLayoutWriter& layout, MatrixValueWriter& values,
                std::string& matrixText, std::string& statisticsText) {
    for (std::size_t e = from; e < to; ++e) {
        AppendPadded(statisticsText, m.labels[e], kLabelField, true);
        const PairCount* row = &counts[TriangleOffset(first, e, 0)];
        layout.appendRow(matrixText, e, row, values);
        AppendCountPairs(statisticsText, row, e);
        statisticsText.append(kLineEnd);
    }
}

// The end of the group of rows that starts at `from`, within [from, last):
// as many rows as keep it near kValuesPerGroup values, at least one.
// `values` is set to the values the group holds.
std::size_t GroupEnd(std::size_t from, std::size_t last, std::size_t& values) {
    std::size_t to = from + 1;
    values = from;
    while (to < last && values + to <= kValuesPerGroup) {
        values += to;
        ++to;
    }
    return to;
}

// Bounds that cut rows [from, to), of `values` values, into about `pieces`
// runs of rows of about equal numbers of values (row e holds e values).
std::vector<std::size_t> SplitEvenly(std::size_t from, std::size_t to, std::size_t values,
                                     unsigned pieces) {
    const std::size_t share = std::max<std::size_t>(values / pieces, 1);
    std::vector<std::size_t> bounds{from};
    std::size_t filled = 0;
    for (std::size_t e = from; e < to; ++e) {
        filled += e;
        if (filled >= share && e + 1 < to) {
            bounds.push_back(e + 1);
            filled = 0;
        }
    }
    bounds.push_back(to);
    return bounds;
}

// Writes the rows of one block of counts to both files, in row order.
class BlockWriter {
public:
    BlockWriter(TextWriter& matrixFile, TextWriter& statisticsFile, const ProcessSettings& settings,
                DistanceModel model, const SiteMatrix& matrix, MatrixLayoutWriter& layout,
                MatrixValueWriter& values, unsigned workers)
        : matrixFile_(matrixFile),
          statisticsFile_(statisticsFile),
          settings_(settings),
          model_(model),
          matrix_(matrix),
          layout_(layout),
          values_(values),
          workers_(workers) {}

    // True once either file failed a write (a full disk, say): the rest of
    // the run's work would be thrown away.
    [[nodiscard]] bool failed() const { return matrixFile_.failed() || statisticsFile_.failed(); }

    // Rows [first, last), whose counts `counts` holds; stops early once a
    // file failed. The text of the last group may still be on its way to
    // the writers: finish() waits for it.
    void write(const PairCounts& counts, std::size_t first, std::size_t last) {
        for (std::size_t from = first; from < last && !failed();) {
            std::size_t values = 0;
            const std::size_t to = GroupEnd(from, last, values);
            if (workers_ < 2 || values < kValuesToShare) {
                writeRowByRow(counts, first, from, to);
            } else {
                writeShared(counts, first, from, to, values);
            }
            from = to;
        }
    }

    // Waits until the text of every group is with the writers.
    void finish() {
        if (handing_ != nullptr) {
            handing_->wait();
            handing_.reset();
        }
    }

private:
    // Row by row, so that the writers' buffers never outgrow their flush size.
    void writeRowByRow(const PairCounts& counts, std::size_t first, std::size_t from,
                       std::size_t to) {
        finish();
        for (std::size_t e = from; e < to && !failed(); ++e) {
            FormatRows(matrix_, counts, first, e, e + 1, layout_, values_, matrixFile_.buffer(),
                       statisticsFile_.buffer());
            matrixFile_.commit();
            statisticsFile_.commit();
        }
    }

    // Pieces of the group formatted on all workers, each into its own text,
    // then handed to the writers in row order beside the next group's
    // formatting: copying the texts into the writers' buffers took as long
    // as half the formatting.
    void writeShared(const PairCounts& counts, std::size_t first, std::size_t from, std::size_t to,
                     std::size_t values) {
        const std::vector<std::size_t> bounds = SplitEvenly(from, to, values, workers_);
        std::vector<RowsText>& pieces = pieces_[turn_];
        pieces.resize(bounds.size() - 1);
        ParallelFor(workers_, pieces.size(), [&](std::size_t i) {
            MatrixValueWriter own(settings_, model_);
            pieces[i].matrix.clear();
            pieces[i].statistics.clear();
            FormatRows(matrix_, counts, first, bounds[i], bounds[i + 1], layout_, own,
                       pieces[i].matrix, pieces[i].statistics);
        });
        finish();
        handing_ = std::make_unique<Aside>(
            [this, &pieces] {
                for (const RowsText& piece : pieces) {
                    matrixFile_.write(piece.matrix);
                    statisticsFile_.write(piece.statistics);
                }
            },
            workers_);
        turn_ = 1 - turn_;
    }

    TextWriter& matrixFile_;
    TextWriter& statisticsFile_;
    const ProcessSettings& settings_;
    DistanceModel model_;
    const SiteMatrix& matrix_;
    MatrixLayoutWriter& layout_;
    MatrixValueWriter& values_;
    unsigned workers_;
    // The texts of two groups: one being handed to the writers while the
    // other is formatted.
    std::array<std::vector<RowsText>, 2> pieces_;
    std::size_t turn_ = 0;
    // Declared last, so that a group being handed over finishes before the
    // texts go.
    std::unique_ptr<Aside> handing_;
};

// Adds the pairs of rows [first, last) without a compared site to
// `saturated`.
void NoteUncompared(const PairCounts& counts, std::size_t first, std::size_t last,
                    SaturatedPairs& saturated) {
    const std::size_t pairs = TriangleOffset(first, last, 0);
    for (std::size_t k = 0; k < pairs; ++k) {
        saturated.uncompared += counts[k].compared == 0 ? 1 : 0;
    }
}

// Adds the pairs of rows [first, last) that `model` gives no value to
// `saturated`.
void NoteSaturated(const PairCounts& counts, std::size_t first, std::size_t last,
                   DistanceModel model, double gamma, SaturatedPairs& saturated) {
    for (std::size_t e = first; e < last; ++e) {
        for (std::size_t j = 0; j < e; ++j) {
            if (BeyondSaturation(counts[TriangleOffset(first, e, j)], model, gamma)) {
                if (saturated.named.size() < SaturatedPairs::kNamed) {
                    saturated.named.emplace_back(e, j);
                }
                ++saturated.count;
            }
        }
    }
}

}  // namespace

void SendRowValues(const PairCounts& counts, std::size_t first, std::size_t last,
                   const ProcessSettings& settings, const ValueFile& valueFile,
                   DistanceModel model) {
    std::vector<double> values(last - 1);
    // A corrected distance is drawn as the matrix writes it: 100 d under percent.
    const double scale = settings.asPercent ? 100.0 : 1.0;
    for (std::size_t e = first; e < last; ++e) {
        const PairCount* row = &counts[TriangleOffset(first, e, 0)];
        for (std::size_t j = 0; j < e; ++j) {
            if (settings.value == PairValueKind::Differences) {
                values[j] = static_cast<double>(row[j].diffs);
                continue;
            }
            values[j] = model == DistanceModel::P
                            ? MatrixValueOf(row[j].diffs, row[j].compared, settings)
                            : scale * CorrectedDistance(row[j], model, settings.gamma);
        }
        valueFile.row(e, values.data());
    }
}

SaturatedPairs DistancePass(TextWriter& matrixFile, TextWriter& statisticsFile,
                            const ProcessSettings& settings, const SiteMatrix& matrix,
                            unsigned threads, MatrixLayoutWriter& layout, RunProgress* progress,
                            const RuledSites* sites, const ValueFile* valueFile,
                            InstructionTier widest, const std::function<void()>& recoded,
                            RunOptions::PairSearch way) {
    static const RuledSites kDefaultRules;
    const RuledSites& ruled = sites != nullptr ? *sites : kDefaultRules;
    const DistanceModel model = ruled.rules.model;
    SaturatedPairs saturated;
    statisticsFile.write(StatisticsTitle(ruled));
    statisticsFile.lineEnd();
    statisticsFile.lineEnd();
    const std::size_t taxa = matrix.rows();
    if (taxa == 0) {
        return saturated;
    }
    layout.begin(matrixFile);
    statisticsFile.write(matrix.labels[0]);
    statisticsFile.lineEnd();

    MatrixValueWriter values(settings, model);
    const unsigned workers = ResolveThreads(threads);
    BlockWriter rows(matrixFile, statisticsFile, settings, model, matrix, layout, values, workers);
    // Taxa that differ from the first at few sites are counted from their
    // differences, where that is faster; the counts are the same.
    using Way = RunOptions::PairSearch;
    const bool fromDifferences =
        taxa > 1 && way != Way::CountEvery &&
        (way == Way::FromDifferences ||
         EveryPairFromDifferencesPays(SampledStretches(matrix),
                                      static_cast<double>(matrix.siteCount())));
    std::unique_ptr<RuledPairCounter> dense;
    std::unique_ptr<DifferenceSet> differences;
    std::unique_ptr<DifferenceBlockCounter> sparse;
    if (fromDifferences) {
        differences = std::make_unique<DifferenceSet>(MatrixDifferences(matrix, threads));
        sparse = std::make_unique<DifferenceBlockCounter>(*differences, ruled.rules, threads);
    } else {
        dense = std::make_unique<RuledPairCounter>(matrix, ruled, threads, widest);
    }
    if (recoded) {
        recoded();
    }
    const auto countRows = [&](std::size_t from, std::size_t to, PairCounts& out) {
        if (sparse != nullptr) {
            sparse->countRows(from, to, out);
        } else {
            dense->countRows(from, to, out);
        }
    };
    // A block of rows at a time, so that a large alignment never holds the
    // whole triangle of counts; while one block is written, the next is
    // counted beside it into the other of two blocks of counts.
    std::array<PairCounts, 2> counts;
    for (PairCounts& block : counts) {
        block.reserve(LargestRowBlock(taxa));
    }
    std::size_t first = 1;
    std::size_t last = RowBlockEnd(first, taxa);
    if (first < taxa) {
        countRows(first, last, counts[0]);
    }
    for (std::size_t current = 0; first < taxa; current = 1 - current) {
        const std::size_t next = last;
        const std::size_t nextLast = next < taxa ? RowBlockEnd(next, taxa) : next;
        Aside ahead(
            [&] {
                if (next < taxa) {
                    countRows(next, nextLast, counts[1 - current]);
                }
            },
            workers);
        const PairCounts& block = counts[current];
        if (model != DistanceModel::P) {
            NoteSaturated(block, first, last, model, settings.gamma, saturated);
        }
        // The default rules leave out only common gaps, and are left unchecked
        // so that their run costs nothing more.
        if (!IsDefault(ruled.rules) || ruled.completeDeletion) {
            NoteUncompared(block, first, last, saturated);
        }
        rows.write(block, first, last);
        if (rows.failed()) {
            rows.finish();
            return saturated;
        }
        if (valueFile != nullptr && valueFile->row) {
            SendRowValues(block, first, last, settings, *valueFile, model);
        }
        // The caller's formatting is done: it joins the counting of the
        // next block, which on few threads has the most left to do.
        ahead.waitHelping();
        if (progress != nullptr) {
            progress->pairsCounted(last * (last - 1) / 2, taxa * (taxa - 1) / 2);
        }
        first = next;
        last = nextLast;
    }
    rows.finish();
    layout.end(matrixFile, threads);
    return saturated;
}

}  // namespace tavlo
