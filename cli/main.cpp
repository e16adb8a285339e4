#include <cstdio>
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
        o.check ? tavlo::CheckInput(o.inFile, o.settings, o.formats)
                : tavlo::ProcessRun(o.inFile, o.outFile, o.pdistFile, o.settings, o.run, o.formats);
    if (!warnings.empty() && !o.quiet) {
        std::fprintf(stderr, "%s\n", warnings.c_str());
    }
    if (ok && o.quiet) {
        return 0;
    }
    // With OUT "-" standard output carries the converted alignment alone.
    std::FILE* stream = ok && (o.check || o.outFile != "-") ? stdout : stderr;
    std::fprintf(stream, "%s\n", tavlo::cli::CommandLineStatus(status).c_str());
    return std::fflush(stream) == 0 && ok ? 0 : 1;
}
