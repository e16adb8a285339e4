// Tavlo engine: the Process command for PHYLIP interleaved alignments.
//
// The engine needs nothing but the C++ standard library. One call does the
// whole job: ProcessRun() checks the three file names, converts the input
// alignment between its normal and point form, and writes the lower-triangular
// p-distance matrix and its statistics file (the matrix name + "_stat.txt").
#pragma once

#include <functional>
#include <string>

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
    // When set, told the share of the run done now and then, as a percentage
    // that only grows, on the thread that runs ProcessRun.
    std::function<void(int percent)> progress = nullptr;
};

// The outcome of one Process run: whether it wrote its results, and the status
// text shown to the user, on success exactly
// "Processing...\nNo error. Processed succesfully."; on refusal a single
// message starting with "Error:".
struct ProcessResult {
    bool ok = false;
    std::string status;
};

// Runs the Process command. A refused or failed run leaves every existing file
// as it was and creates none.
ProcessResult ProcessRun(const std::string& inFile, const std::string& outFile,
                         const std::string& pdistFile, const ProcessSettings& settings,
                         const RunOptions& options = {});

// The statistics file's name for a matrix file's name.
std::string StatisticsFileName(const std::string& pdistFile);

}  // namespace tavlo
