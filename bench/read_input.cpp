// Reads a FASTA input the two ways a run can, to set their time and memory
// side by side (run it under /usr/bin/time -v for the peak):
// tavlo-read-input dense|differences IN [THREADS]
// dense fills the site matrix as convert() does; differences fills a
// DifferenceSet as readDifferences() does.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/site_matrix.h"
#include "convert/parallel_fasta.h"
#include "input/input_source.h"
#include "input/line_reader.h"
#include "platform/read_at.h"
#include "sparse/difference_reading.h"

namespace {

// Borrows the FILE*: no destructor closes it here, so the file has to stay open for as long as
// anything reads through this object.
class FileAtOffsets final : public tavlo::RandomAccessInput {
public:
    FileAtOffsets(std::FILE* file, std::size_t size) : file_(file), size_(size) {}
    [[nodiscard]] std::size_t size() const override { return size_; }
    std::size_t readAt(std::size_t offset, char* to, std::size_t n,
                       std::string& error) const override {
        return tavlo::platform::ReadAt(file_, offset, to, n, error);
    }

private:
    std::FILE* file_;
    std::size_t size_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "Usage: tavlo-read-input dense|differences IN [THREADS]\n");
        return 2;
    }
    const std::string way = argv[1];
    std::string error;
    tavlo::OpenedInput opened = tavlo::OpenInput(argv[2], error);
    if (opened.source == nullptr) {
        std::fprintf(stderr, "tavlo-read-input: %s\n", error.c_str());
        return 1;
    }
    // Stays null when the input was opened without a FILE*; both readers below are then handed the
    // null pointer as it is.
    std::unique_ptr<FileAtOffsets> whole;
    if (opened.file != nullptr) {
        whole = std::make_unique<FileAtOffsets>(opened.file, opened.sizeHint);
    }
    tavlo::LineReader in;
    // Moving the source out leaves the other members of `opened` as they were, and likelyBytes is
    // still read further down.
    in.openSource(std::move(opened.source), opened.sizeHint);
    tavlo::ParallelConversionSettings settings;
    // Without THREADS the setting is 0; strtoul also gives 0 for text that does not begin with a
    // number.
    settings.threads = argc > 3 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : 0;
    std::vector<tavlo::NamedTaxon> taxa;
    std::string readError;
    // The clock starts once the input is open, so the figure leaves out the opening.
    const auto start = std::chrono::steady_clock::now();
    tavlo::ConversionOutcome outcome;
    std::size_t stretches = 0;
    std::size_t bytes = 0;
    if (way == "dense") {
        // The matrix lives in this block only, so it is released before the clock is read again,
        // as `set` is in the other branch. Its size has to be copied out here.
        tavlo::SiteMatrix matrix;
        outcome = tavlo::ParallelReadFasta(in, whole.get(), tavlo::ConversionMode::PointToNormal,
                                           opened.likelyBytes, matrix, taxa, settings, readError);
        bytes = matrix.rows() * matrix.stride();
    } else {
        std::unique_ptr<tavlo::DifferenceSet> set;
        outcome = tavlo::ReadFastaDifferences(in, whole.get(), set, taxa, settings, readError);
        // The reader creates the set, so the pointer can still be null here; both figures then
        // keep their 0.
        if (set != nullptr) {
            stretches = set->stretches();
            bytes = set->bytes();
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!outcome.ok) {
        std::fprintf(stderr, "tavlo-read-input: line %zu: %s %s\n", outcome.line,
                     outcome.problem.c_str(), readError.c_str());
        return 1;
    }
    // MB means a million bytes: 2500000 bytes print as 2.5. A dense run shows 0 stretches, since
    // that branch does not count them.
    std::printf("%s: %zu taxa, %zu sites, %zu stretches, %.1f MB held, %.3f s\n", way.c_str(),
                taxa.size(), outcome.siteCount, stretches, static_cast<double>(bytes) / 1e6,
                seconds);
    return 0;
}
