/*
 * Gathers the destination names of a run, hands them to the platform's recovery in one call, and
 * turns the report into an outcome and warnings. Standard streams are left out because they name
 * no file to recover.
 */
#include <string>
#include <vector>

#include "input/input_source.h"
#include "output/commit_plan.h"
#include "output/result_files.h"
#include "platform/file_system.h"
#include "tavlo/tavlo.h"

namespace tavlo {

ProcessResult RecoverRun(const std::string& outFile, const std::string& pdistFile,
                         const StatisticsTarget& statistics,
                         const std::vector<std::string>& otherFiles) {
    std::vector<std::string> names;
    if (outFile != kStandardStream) {
        names.push_back(outFile);
    }
    if (pdistFile != kStandardStream) {
        names.push_back(pdistFile);
    }
    if (statistics.kind == StatisticsTarget::Kind::Path) {
        names.push_back(statistics.path);
    } else if (statistics.kind == StatisticsTarget::Kind::BesideMatrix &&
               pdistFile != kStandardStream) {
        // The name derives from the matrix path, so a matrix sent to the standard stream adds no
        // statistics file.
        names.push_back(StatisticsFileName(pdistFile));
    }
    names.insert(names.end(), otherFiles.begin(), otherFiles.end());
    platform::RecoveryReport report;
    ProcessResult result{true, {}, {}, {}};
    if (!platform::RecoverDestinations(names, report)) {
        // An empty record path selects CannotRecover and the message falls back to pdistFile;
        // otherwise the record itself is named as unusable.
        StatusMessage m{report.record.empty() ? StatusKind::CannotRecover
                                              : StatusKind::RecordUnusable};
        m.file.path = report.record.empty() ? pdistFile : report.record;
        m.reason = report.error;
        result = {false, std::move(m), {}, {}};
    } else {
        result.outcome = StatusMessage{report.recovered == 0 ? StatusKind::NoInterruptedRun
                                                             : StatusKind::InterruptedRunMended};
    }
    // Reached after failure as well as success, so these warnings accompany either outcome.
    for (const std::string& name : report.left) {
        StatusMessage m{StatusKind::HelperFileLeft};
        m.file.path = name;
        result.warnings.push_back(std::move(m));
    }
    ReportKeptInDoubt(report.inDoubt, result.warnings);
    return result;
}

}  // namespace tavlo
