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

// The layout of the distance matrix file; the statistics file is the same in
// every layout, and a pair without compared sites is "NaN" in all of them.
enum class MatrixLayout {
    Phylip,  // the lower triangle, as PHYLIP's programs write it
    Square,  // the full PHYLIP square matrix, diagonal included
    Tsv,     // square, a header row of names and the names in the first column
    Csv,     // the same, comma-separated
    Long,    // one tab-separated line for each pair, in the lower triangle's order
};

// How a run reads its input and lays out its files. The input's format comes
// from its content: gzip by its magic bytes, FASTA when its first non-blank
// character is '>', PHYLIP interleaved otherwise. The defaults write every
// file of a PHYLIP input as they always were.
struct FormatOptions {
    // PHYLIP whose first-block names end at the first blank and may be longer
    // than 10 characters.
    bool relaxed = false;
    // Names longer than 10 characters written whole, padded to the longest
    // name plus one space, in all three files; by default they are cut to 10
    // characters, and a run whose cut names clash is refused.
    bool fullNames = false;
    MatrixLayout layout = MatrixLayout::Phylip;
};

// The outcome of one Process run: whether it wrote its results, and the status
// text shown to the user, on success exactly
// "Processing...\nNo error. Processed succesfully."; on refusal a single
// message starting with "Error:".
struct ProcessResult {
    bool ok = false;
    std::string status;
    // Warnings of a run that went on, one a line starting with "Warning:" (a
    // PHYLIP header whose site count differs from the sites read); empty
    // when there are none.
    std::string warnings = {};
};

// Runs the Process command. A refused or failed run leaves every existing file
// as it was and creates none. IN "-" reads standard input; OUT "-" writes the
// converted alignment to standard output as the run goes.
ProcessResult ProcessRun(const std::string& inFile, const std::string& outFile,
                         const std::string& pdistFile, const ProcessSettings& settings,
                         const RunOptions& options = {}, const FormatOptions& formats = {});

// Finishes or undoes the replacing of OUT, PDIST and its statistics file by
// a run that ended part way (killed, or the power failed), and removes the
// helper files it left; a later run onto one of the names does the same
// before it starts replacing.
ProcessResult RecoverRun(const std::string& outFile, const std::string& pdistFile);

// Reads and checks the input as a run would and writes nothing: on success the
// status text is "No error.", on refusal the run's message.
ProcessResult CheckInput(const std::string& inFile, const ProcessSettings& settings,
                         const FormatOptions& formats = {});

// The statistics file's name for a matrix file's name.
std::string StatisticsFileName(const std::string& pdistFile);

}  // namespace tavlo
