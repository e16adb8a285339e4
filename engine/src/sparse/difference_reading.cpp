#include "sparse/difference_reading.h"

#include <cstring>
#include <optional>
#include <utility>

#include "base/parallel_for.h"
#include "base/site_matrix.h"
#include "convert/parallel_fasta.h"

namespace tavlo {

namespace {

// Rows that one thread turns into differences at a time: enough that a
// batch costs far more than handing it over.
constexpr std::size_t kBatchRows = 32;

void AddAll(const DifferenceSet& part, DifferenceSet& set) {
    for (std::size_t t = 0; t < part.taxa(); ++t) {
        set.addTaxon(part.of(t));
    }
}

// The records read on the caller's thread, in batches of rows: a full batch
// is turned into differences beside the reader, on a thread of the pool or,
// when none is free, by the reader itself once it needs the batch's rows
// again. The batches join the set in their order.
class BatchedSink final : public RecordSink {
public:
    BatchedSink(SiteMatrix& window, std::unique_ptr<DifferenceSet>& set, unsigned threads)
        : window_(window),
          set_(set),
          threads_(threads),
          batches_(threads > 1 ? 2 * std::size_t{threads} : 1),
          parts_(batches_),
          turning_(batches_) {}

    [[nodiscard]] std::size_t windowRows() const override { return 1 + batches_ * kBatchRows; }

    std::size_t rowFor() override {
        const std::size_t batch = next_ % batches_;
        if (filled_ == 0) {
            join(batch);
        }
        return 1 + batch * kBatchRows + filled_;
    }

    void take(const char* cells, std::size_t sites) override {
        if (set_ == nullptr) {
            set_ = std::make_unique<DifferenceSet>(std::string(cells, sites));
            set_->addTaxon(cells);
            return;
        }
        if (++filled_ == kBatchRows) {
            turn();
        }
    }

    // Every record taken joins the set.
    void finish() {
        if (filled_ > 0) {
            turn();
        }
        for (std::size_t k = 0; k < batches_; ++k) {
            join((next_ + k) % batches_);
        }
    }

private:
    void turn() {
        const std::size_t batch = next_ % batches_;
        DifferenceSet& part = parts_[batch].emplace(set_->reference());
        const char* const first = window_.row(1 + batch * kBatchRows);
        const std::size_t stride = window_.stride();
        const std::size_t rows = filled_;
        turning_[batch] = std::make_unique<Aside>(
            [&part, first, stride, rows] {
                for (std::size_t r = 0; r < rows; ++r) {
                    part.addTaxon(first + r * stride);
                }
            },
            threads_);
        ++next_;
        filled_ = 0;
    }

    void join(std::size_t batch) {
        if (turning_[batch] == nullptr) {
            return;
        }
        turning_[batch]->wait();
        turning_[batch].reset();
        AddAll(*parts_[batch], *set_);
        parts_[batch].reset();
    }

    SiteMatrix& window_;
    std::unique_ptr<DifferenceSet>& set_;
    unsigned threads_;
    std::size_t batches_;
    std::size_t next_ = 0;    // batches begun
    std::size_t filled_ = 0;  // rows of the batch being filled
    std::vector<std::optional<DifferenceSet>> parts_;
    // After the parts, so that the work on them ends before they go.
    std::vector<std::unique_ptr<Aside>> turning_;
};

// A chunk read on a thread of its own: its records become differences in a
// part of its own, which joins the set when the chunk's turn comes.
class DifferenceChunk final : public ChunkWindow, public RecordSink {
public:
    explicit DifferenceChunk(const std::string& reference) : part_(reference) {
        matrix_.resetRows(2, reference.size());
        matrix_.resizeRows(2);
        std::memcpy(matrix_.row(0), reference.data(), reference.size());
    }

    SiteMatrix& matrix() override { return matrix_; }
    RecordSink& sink() override { return *this; }
    [[nodiscard]] std::size_t windowRows() const override { return 2; }
    std::size_t rowFor() override { return 1; }
    void take(const char* cells, std::size_t /*sites*/) override { part_.addTaxon(cells); }

    [[nodiscard]] const DifferenceSet& part() const { return part_; }

private:
    SiteMatrix matrix_;
    DifferenceSet part_;
};

class DifferenceRecords final : public WindowedRecords {
public:
    DifferenceRecords(SiteMatrix& window, std::unique_ptr<DifferenceSet>& set, unsigned threads)
        : set_(set), sink_(window, set, threads) {}

    RecordSink& sink() override { return sink_; }
    std::unique_ptr<ChunkWindow> openChunk() override {
        return std::make_unique<DifferenceChunk>(set_->reference());
    }
    void accept(ChunkWindow& chunk) override {
        AddAll(static_cast<DifferenceChunk&>(chunk).part(), *set_);
    }
    void finish() { sink_.finish(); }

private:
    std::unique_ptr<DifferenceSet>& set_;
    BatchedSink sink_;
};

}  // namespace

ConversionOutcome ReadFastaDifferences(LineReader& in, const RandomAccessInput* whole,
                                       std::unique_ptr<DifferenceSet>& set,
                                       std::vector<NamedTaxon>& taxa,
                                       const ParallelConversionSettings& settings,
                                       std::string& readError,
                                       const std::function<void(std::size_t)>& told) {
    set.reset();
    ConversionOutcome outcome;
    {
        // The window outlives the sink, whose work reads its rows.
        SiteMatrix window;
        DifferenceRecords records(window, set, ResolveThreads(settings.threads));
        outcome = ParallelReadFasta(in, whole, ConversionMode::PointToNormal, 0, window, taxa,
                                    settings, readError, told, &records);
        if (outcome.ok) {
            records.finish();
        }
    }
    if (!outcome.ok) {
        set.reset();
    }
    return outcome;
}

}  // namespace tavlo
