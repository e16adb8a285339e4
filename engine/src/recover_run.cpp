#include <string>
#include <vector>

#include "input/input_source.h"
#include "output/result_files.h"
#include "platform/file_system.h"
#include "tavlo/tavlo.h"

namespace tavlo {

ProcessResult RecoverRun(const std::string& outFile, const std::string& pdistFile) {
    std::vector<std::string> names;
    if (outFile != kStandardStream) {
        names.push_back(outFile);
    }
    names.push_back(pdistFile);
    names.push_back(StatisticsFileName(pdistFile));
    std::size_t recovered = 0;
    std::vector<std::string> left;
    std::string error;
    if (!platform::RecoverDestinations(names, recovered, left, error)) {
        return {false,
                "Error: cannot look for an interrupted run at " + NamedFile{{}, pdistFile}.shown() +
                    " (" + error + "). No file was changed.",
                {}};
    }
    ProcessResult result{true,
                         recovered == 0 ? "No error. No interrupted run was found."
                                        : "No error. The files of an interrupted run are as one "
                                          "whole set again.",
                         {}};
    for (const std::string& name : left) {
        result.warnings +=
            (result.warnings.empty() ? "" : "\n") +
            ("Warning: could not remove the helper file " + NamedFile{{}, name}.shown() + ".");
    }
    return result;
}

}  // namespace tavlo
