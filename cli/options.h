// The command line of tavlo-process.
#pragma once

#include <string>
#include <vector>

#include "tavlo/status_text.h"
#include "tavlo/tavlo.h"

namespace tavlo::cli {

struct Options {
    enum class Action { Run, Help, Version, Misuse };
    Action action = Action::Run;
    std::string problem;  // for Misuse: what was wrong
    std::string inFile;
    std::string outFile;
    std::string pdistFile;
    ProcessSettings settings;
    RunOptions run;
    FormatOptions formats;
    bool quiet = false;    // nothing printed on success
    bool check = false;    // read and check IN only; OUT and PDIST may be left out
    bool recover = false;  // mend the set at OUT PDIST of a run that was killed; no IN

    // A picture of the matrix as well, when not empty, its taxa in input
    // order or ordered by clustering.
    std::string heatmapFile;
    bool heatmapCluster = false;
    // The heatmap's size in pixels (points for SVG and PDF), or 0 by 0.
    int heatmapWidth = 0;
    int heatmapHeight = 0;
};

Options ParseOptions(const std::vector<std::string>& args);

// A run's status text as the command line shows it: without the closing
// advice about the dialog's buttons, which have no counterpart here.
// The result files beyond OUT, PDIST and the statistics file that a run
// with these options writes: the heatmap and the clusters file.
std::vector<std::string> OtherResultFiles(const Options& o);
std::string CommandLineStatus(const ProcessResult& result);
// Its warnings, one a line, or empty.
std::string CommandLineWarnings(const ProcessResult& result);

extern const char* const kUsage;

}  // namespace tavlo::cli
