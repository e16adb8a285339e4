// Tavlo engine: the Process command for PHYLIP interleaved alignments.
//
// The engine needs nothing but the C++ standard library. One call does the
// whole job: ProcessRun() checks the three file names, converts the input
// alignment between its normal and point form, and writes the lower-triangular
// p-distance matrix and its statistics file (the matrix name + "_stat.txt").
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavlo {

enum class ConversionMode : int {
    PointToNormal = 0,  // radio "Poin&t to normal format"
    NormalToPoint = 1,  // radio "&Normal to point format"
};

struct ProcessSettings {
    ConversionMode mode = ConversionMode::PointToNormal;
    int asPercent = 0;      // non-zero: values as percentages
    int asSimilarity = 0;   // 0: distances, 1: similarities
    int decimalPlaces = 4;  // accepted range 0 to kMaxDecimalPlaces
};

// More decimals would make one written value longer than 512 characters.
inline constexpr int kMaxDecimalPlaces = 507;

// Options that change how fast a run goes, never what it writes.
struct RunOptions {
    unsigned threads = 0;  // 0: all cores
};

// Frees the cells of a SiteMatrix the way they were allocated.
struct SiteCellsDeleter {
    std::size_t bytes = 0;
    void operator()(char* cells) const;
};

// The collected site characters of every taxon: one contiguous block of
// rows() x stride() cells; row 0 is taxon 1, the reference. Only the first
// siteCount() cells of a row take part in the comparison.
class SiteMatrix {
public:
    void reset(std::size_t rows, std::size_t expectedSites);
    // Makes room for sites [0, sites) in every row; the first `keep` cells of
    // every row are kept. Cells never written hold no defined value.
    void reserveSites(std::size_t sites, std::size_t keep);

    [[nodiscard]] std::size_t rows() const { return rows_; }
    [[nodiscard]] std::size_t stride() const { return stride_; }
    [[nodiscard]] std::size_t siteCount() const { return siteCount_; }
    void setSiteCount(std::size_t count) { siteCount_ = count; }

    [[nodiscard]] char* row(std::size_t r) { return cells_.get() + r * stride_; }
    [[nodiscard]] const char* row(std::size_t r) const { return cells_.get() + r * stride_; }

    // The first-block label of every taxon: its first 10 characters.
    std::vector<std::string> labels;

private:
    // Left uninitialised so that a header that overstates the sites costs
    // address space, not memory.
    std::unique_ptr<char[], SiteCellsDeleter> cells_;
    std::size_t rows_ = 0;
    std::size_t stride_ = 0;
    std::size_t siteCount_ = 0;
};

// Runs the Process command and returns its status text: on success exactly
// "Processing...\nNo error. Processed succesfully."; on refusal a single
// message starting with "Error:". A refused or failed run leaves every
// existing file as it was and creates none.
std::string ProcessRun(const std::string& inFile, const std::string& outFile,
                       const std::string& pdistFile, const ProcessSettings& settings,
                       const RunOptions& options = {});

// The statistics file's name for a matrix file's name.
std::string StatisticsFileName(const std::string& pdistFile);

}  // namespace tavlo
