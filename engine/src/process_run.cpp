#include "status_texts.h"
#include "tavlo/tavlo.h"

namespace tavlo {

namespace status {

std::string MissingNames(bool inMissing, bool outMissing, bool pdistMissing) {
    const int which = (inMissing ? 1 : 0) | (outMissing ? 2 : 0) | (pdistMissing ? 4 : 0);
    switch (which) {
        case 1:
            return "Error: infile name not defined. Please press 'In file' button and enter "
                   "infile name.";
        case 2:
            return "Error: outfile name not defined. Please press 'Out file' button and enter "
                   "outfile name.";
        case 3:
            return "Error: infile and outfile names not defined. Please press 'In File' and 'Out "
                   "file' buttons and enter file names.";
        case 4:
            return "Error: p-distances file name not defined. Please correct it and press "
                   "'Process' button again.";
        case 5:
            return "Error: infile and p-distance file names not defined. Please press the "
                   "corresponding buttons, enter file names and press 'Process' button again.";
        case 6:
            return "Error: outfile and p-distance file names not defined. Please press the "
                   "corresponding buttons, enter file names and press 'Process' button again.";
        case 7:
            return "Error: in, out and p-distance file names not defined. Please press the "
                   "corresponding buttons, enter file names and press 'Process' button again.";
        default:
            return {};
    }
}

}  // namespace status

std::string StatisticsFileName(const std::string& pdistFile) { return pdistFile + "_stat.txt"; }

std::string ProcessRun(const std::string& inFile, const std::string& outFile,
                       const std::string& pdistFile, const ProcessSettings& /*settings*/,
                       const RunOptions& /*options*/) {
    std::string missing = status::MissingNames(inFile.empty(), outFile.empty(), pdistFile.empty());
    if (!missing.empty()) {
        return missing;
    }
    return "Error: the engine is being built.";
}

}  // namespace tavlo
