/*
 * Hands the destinations of an earlier run to platform::RecoverDestinations and turns its answer
 * into a ProcessResult. A failure becomes a refusal, the recovered count picks between nothing
 * found and mended, and helper files left behind become warnings.
 */
#include <string>
#include <vector>

#include "input/input_source.h"
#include "output/result_files.h"
#include "platform/file_system.h"
#include "tavlo/tavlo.h"

namespace tavlo {

ProcessResult RecoverRun(const std::string& outFile, const std::string& pdistFile) {
    std::vector<std::string> names;
    // Standard output is no file that could be mended.
    if (outFile != kStandardStream) {
        names.push_back(outFile);
    }
    names.push_back(pdistFile);
    // Built by the rule a run uses by default, so both find the same file.
    names.push_back(StatisticsFileName(pdistFile));
    std::size_t recovered = 0;
    std::vector<std::string> left;
    std::string error;
    if (!platform::RecoverDestinations(names, recovered, left, error)) {
        StatusMessage m{StatusKind::CannotRecover};
        m.file.path = pdistFile;
        m.reason = error;
        return {false, std::move(m), {}, {}};
    }
    ProcessResult result{true,
                         StatusMessage{recovered == 0 ? StatusKind::NoInterruptedRun
                                                      : StatusKind::InterruptedRunMended},
                         {},
                         {}};
    for (const std::string& name : left) {
        StatusMessage m{StatusKind::HelperFileLeft};
        m.file.path = name;
        result.warnings.push_back(std::move(m));
    }
    return result;
}

}  // namespace tavlo
