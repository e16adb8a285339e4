/*
 * Runs the command-line program from parsed options to exit code. Help, version and misuse end it
 * at once; otherwise it prepares the optional heatmap and the callbacks, then makes one library
 * call that recovers, checks or converts. What follows only reports the result: warnings first,
 * then the status text on whichever stream is free for it. The exit code is 0 for success, 1 for a
 * failed run or a lost report, and 2 for misuse.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "options.h"
#include "tavlo_version.h"
#ifdef TAVLO_HAVE_PLOT
#include <memory>

#include "heatmap.h"
#endif
#include "terminal_progress.h"

int main(int argc, char** argv) {
    using tavlo::cli::Options;
    const std::vector<std::string> args(argv + 1, argv + argc);
    Options o = tavlo::cli::ParseOptions(args);
    switch (o.action) {
        case Options::Action::Help:
            std::fputs(tavlo::cli::kUsage, stdout);
            return 0;
        case Options::Action::Version:
            std::printf("tavlo-process %s\n", TAVLO_VERSION);
            return 0;
        case Options::Action::Misuse:
            std::fprintf(stderr, "Error: %s\n%s", o.problem.c_str(), tavlo::cli::kUsage);
            return 2;
        case Options::Action::Run:
            break;
    }
    // A run stopped with Ctrl+C or killed leaves no helper files behind.
    tavlo::CleanUpOnFatalSignals();
#ifdef TAVLO_HAVE_PLOT
    // Declared outside the block so that it outlives the run, which receives its valueFile()
    // through o.formats.
    std::unique_ptr<tavlo::plot::Heatmap> heatmap;
    if (!o.heatmapFile.empty() && !o.check) {
        tavlo::plot::HeatmapRequest request;
        request.path = o.heatmapFile;
        // The result can be dereferenced untested because ParseOptions refuses a heatmap name for
        // which PictureFormatOf gives nothing.
        request.format = *tavlo::plot::PictureFormatOf(o.heatmapFile);
        request.order = o.heatmapCluster ? tavlo::plot::HeatmapOrder::Cluster
                                         : tavlo::plot::HeatmapOrder::Input;
        request.inputName = o.inFile;
        request.settings = o.settings;
        request.rules = o.formats.siteRules;
        request.deletion = o.formats.deletion;
        request.size = {o.heatmapWidth, o.heatmapHeight};
        request.limited =
            !o.formats.pairLimit.empty() || o.formats.maxDifferences >= 0 || o.formats.nearest > 0;
        heatmap = std::make_unique<tavlo::plot::Heatmap>(request);
        o.formats.valueFile = heatmap->valueFile();
    }
#endif
    tavlo::RunOptions run = o.run;
    if (!o.quiet) {
        run.notice = [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); };
    }
    // The callback below holds a reference to this object, so it must exist until the run has
    // returned.
    tavlo::cli::TerminalProgress progress([](const std::string& text) {
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
    });
    if (!o.quiet && tavlo::cli::StandardErrorIsTerminal()) {
        run.progress = [&progress](int percent) { progress.told(percent); };
    }
    // With both flags set, recovery wins over checking.
    const tavlo::ProcessResult result =
        o.recover ? tavlo::RecoverRun(o.outFile, o.pdistFile, o.formats.statistics,
                                      tavlo::cli::OtherResultFiles(o))
        : o.check ? tavlo::CheckInput(o.inFile, o.settings, o.formats)
                  : tavlo::ProcessRun(o.inFile, o.outFile, o.pdistFile, o.settings, run, o.formats);
    progress.finish();
    const bool ok = result.ok;
    const std::string warnings = tavlo::cli::CommandLineWarnings(result);
    // A warning is the only sign of a misread file, so --quiet keeps it.
    if (!warnings.empty()) {
        std::fprintf(stderr, "%s\n", warnings.c_str());
    }
    if (ok && o.quiet) {
        return 0;
    }
    // With OUT or PDIST "-" standard output carries that result alone.
    std::FILE* stream =
        ok && (o.check || o.recover || (o.outFile != "-" && o.pdistFile != "-")) ? stdout : stderr;
    // Cleared so that an older error is not blamed for a failed write; if the failure sets no
    // errno, EIO is reported instead.
    errno = 0;
    const bool written =
        std::fprintf(stream, "%s\n", tavlo::cli::CommandLineStatus(result).c_str()) >= 0;
    // Buffered text may fail only when flushed, so both steps are tested. A failure on standard
    // error is passed over, as no other stream is left to report it on.
    if ((!written || std::fflush(stream) != 0) && stream == stdout) {
        // The run itself is done: the result files stand, only its report is lost.
        std::fprintf(stderr, "Error: cannot write to standard output (%s).%s\n",
                     std::strerror(errno != 0 ? errno : EIO),
                     o.check ? ""
                             : (o.heatmapFile.empty() ? " The three result files were written."
                                                      : " The four result files were written."));
        return 1;
    }
    return ok ? 0 : 1;
}
