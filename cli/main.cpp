#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "options.h"
#include "tavlo_version.h"

int main(int argc, char** argv) {
    using tavlo::cli::Options;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const Options o = tavlo::cli::ParseOptions(args);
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
    const auto [ok, status, warnings] =
        o.recover ? tavlo::RecoverRun(o.outFile, o.pdistFile)
        : o.check
            ? tavlo::CheckInput(o.inFile, o.settings, o.formats)
            : tavlo::ProcessRun(o.inFile, o.outFile, o.pdistFile, o.settings, o.run, o.formats);
    if (!warnings.empty() && !o.quiet) {
        std::fprintf(stderr, "%s\n", warnings.c_str());
    }
    if (ok && o.quiet) {
        return 0;
    }
    // With OUT "-" standard output carries the converted alignment alone.
    std::FILE* stream = ok && (o.check || o.recover || o.outFile != "-") ? stdout : stderr;
    errno = 0;
    const bool written =
        std::fprintf(stream, "%s\n", tavlo::cli::CommandLineStatus(status).c_str()) >= 0;
    if ((!written || std::fflush(stream) != 0) && stream == stdout) {
        // The run itself is done: the result files stand, only its report is lost.
        std::fprintf(stderr, "Error: cannot write to standard output (%s).%s\n",
                     std::strerror(errno != 0 ? errno : EIO),
                     o.check ? "" : " The three result files were written.");
        return 1;
    }
    return ok ? 0 : 1;
}
