#include <array>
#include <new>
#include <string>
#include <utility>

#include "alignment_input.h"
#include "conversion_pass.h"
#include "distance_pass.h"
#include "input_source.h"
#include "matrix_layout.h"
#include "result_files.h"
#include "run_progress.h"
#include "standard_output.h"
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

std::string DecimalPlacesOutOfRange(int decimals) {
    return "Error: decimal places must be from 0 to " + std::to_string(kMaxDecimalPlaces) +
           ", found " + std::to_string(decimals) +
           ". Please correct it and press 'Process' button again.";
}

std::string SameFile(const NamedFile& a, const NamedFile& b) {
    return "Error: the " + b.role + " " + b.shown() + " is the same file as the " + a.role + " " +
           a.shown() + ". Please choose different files and press 'Process' button again.";
}

std::string CannotOpen(const NamedFile& f, const std::string& reason) {
    return "Error: cannot open " + f.role + " " + f.shown() + " (" + reason +
           "). Please check the name and press 'Process' button again.";
}

std::string CannotCreate(const NamedFile& f, const std::string& reason) {
    return "Error: cannot create " + f.role + " " + f.shown() + " (" + reason +
           "). Please choose another name and press 'Process' button again.";
}

std::string CannotRead(const NamedFile& f, const std::string& reason) {
    return "Error: cannot read " + f.role + " " + f.shown() + " (" + reason +
           "). No file was changed.";
}

std::string CannotWrite(const NamedFile& f, const std::string& reason) {
    return "Error: cannot write " + f.role + " " + f.shown() + " (" + reason +
           "). No file was changed.";
}

std::string BadInput(const NamedFile& f, std::size_t line, const std::string& problem) {
    return "Error: " + f.role + " " + f.shown() + ", line " + std::to_string(line) + ": " +
           problem + ". No file was changed.";
}

// A replacement that did not end with every result in place and flushed:
// what changed, truthfully.
std::string CannotReplace(const std::array<NamedFile, 3>& results, const CommitOutcome& outcome) {
    std::vector<std::string> names;
    for (const NamedFile& f : results) {
        names.push_back(f.role + " " + f.shown());
    }
    return CommitFailureText(names, outcome);
}

// A FIFO or device got what was written before a refusal.
std::string WrittenThrough(const std::array<NamedFile, 4>& files,
                           const std::array<PendingFile, 3>& results, std::string text) {
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (results[i].writesThrough()) {
            text += " The " + files[i + 1].role + " " + files[i + 1].shown() +
                    " is not a file and may have received part of its result.";
        }
    }
    return text;
}

std::string NoStandardMatrix() {
    return "Error: the p-distances file cannot be standard output ('-'). Please choose a file "
           "name and press 'Process' button again.";
}

std::string OutOfMemory(const NamedFile& f) {
    return "Error: not enough memory for the sites of " + f.role + " " + f.shown() +
           ". No file was changed.";
}

}  // namespace status

std::string StatisticsFileName(const std::string& pdistFile) { return pdistFile + "_stat.txt"; }

namespace {

enum FileRole : std::size_t { kIn, kOut, kPdist, kStat };

ProcessResult Refused(std::string status) { return {false, std::move(status), {}}; }

// Chooses the writers of one run: OUT "-" is standard output, and a matrix
// layout without the taxon count line takes none from the readers.
struct Destinations {
    std::array<PendingFile, 3> results;
    TextWriter standardOutput;
    TextWriter discarded;  // a writer attached to nothing drops what it gets
    bool toStandardOutput = false;
};

ProcessResult Run(const std::array<NamedFile, 4>& files, const ProcessSettings& settings,
                  const RunOptions& options, const FormatOptions& formats) {
    AlignmentInput in;
    std::string reason;
    if (!in.open(files[kIn].path, formats, reason)) {
        return Refused(status::CannotOpen(files[kIn], reason));
    }
    RunProgress progress(options.progress);
    if (options.progress) {
        in.onRead(
            [&progress, &in](std::size_t bytes) { progress.inputRead(bytes, in.likelyBytes()); });
    }
    Destinations d;
    d.toStandardOutput = files[kOut].path == kStandardStream;
    if (d.toStandardOutput && !AttachStandardOutput(d.standardOutput, reason)) {
        return Refused(status::CannotCreate(files[kOut], reason));
    }
    for (std::size_t i = d.toStandardOutput ? 1 : 0; i < d.results.size(); ++i) {
        if (!d.results[i].create(files[kOut + i].path, reason)) {
            return Refused(status::CannotCreate(files[kOut + i], reason));
        }
    }
    PendingFile& pdist = d.results[1];
    PendingFile& stat = d.results[2];
    TextWriter& out = d.toStandardOutput ? d.standardOutput : d.results[0].writer();
    auto refused = [&](std::string text) {
        text = status::WrittenThrough(files, d.results, std::move(text));
        if (d.toStandardOutput) {
            text += " Standard output may have received part of the converted alignment.";
        }
        return Refused(std::move(text));
    };

    SiteMatrix matrix;
    const ConversionOutcome converted =
        in.convert(out, StartsWithTaxonCount(formats.layout) ? pdist.writer() : d.discarded,
                   settings.mode, matrix);
    if (!in.readError().empty()) {
        return refused(status::CannotRead(files[kIn], in.readError()));
    }
    if (!converted.ok) {
        return refused(status::BadInput(files[kIn], converted.line, converted.problem));
    }
    const std::unique_ptr<MatrixLayoutWriter> layout =
        MakeLayoutWriter(formats.layout, matrix, settings);
    DistancePass(pdist.writer(), stat.writer(), settings, matrix, options.threads, *layout,
                 &progress);

    if (d.toStandardOutput && !d.standardOutput.close(reason)) {
        return refused(status::CannotWrite(files[kOut], reason));
    }
    for (std::size_t i = d.toStandardOutput ? 1 : 0; i < d.results.size(); ++i) {
        if (!d.results[i].finish(reason)) {
            return refused(status::CannotWrite(files[kOut + i], reason));
        }
    }
    std::vector<PendingFile*> committed{&pdist, &stat};
    if (!d.toStandardOutput) {
        committed.insert(committed.begin(), &d.results[0]);
    }
    CommitOutcome outcome = CommitAll(committed);
    if (d.toStandardOutput) {
        // The report names the files of the set, the outfile first.
        outcome.failed += 1;
        outcome.replaced.insert(outcome.replaced.begin(), false);
        outcome.kept.insert(outcome.kept.begin(), std::string());
    }
    if (!outcome.ok) {
        return Refused(status::CannotReplace({files[kOut], files[kPdist], files[kStat]}, outcome));
    }
    ProcessResult done{true, std::string(status::kProcessing) + std::string(status::kSuccess), {}};
    done.warnings = SiteCountWarning(files[kIn].shown(), converted, in.fasta());
    const std::string left = CommitWarnings(outcome);
    if (!left.empty()) {
        done.warnings += (done.warnings.empty() ? "" : "\n") + left;
    }
    return done;
}

}  // namespace

ProcessResult ProcessRun(const std::string& inFile, const std::string& outFile,
                         const std::string& pdistFile, const ProcessSettings& settings,
                         const RunOptions& options, const FormatOptions& formats) {
    std::string missing = status::MissingNames(inFile.empty(), outFile.empty(), pdistFile.empty());
    if (!missing.empty()) {
        return Refused(std::move(missing));
    }
    if (settings.decimalPlaces < 0 || settings.decimalPlaces > kMaxDecimalPlaces) {
        return Refused(status::DecimalPlacesOutOfRange(settings.decimalPlaces));
    }
    const std::array<NamedFile, 4> files = {
        NamedFile{"infile", inFile},
        NamedFile{"outfile", outFile},
        NamedFile{"p-distances file", pdistFile},
        NamedFile{"statistics file", StatisticsFileName(pdistFile)},
    };
    if (pdistFile == kStandardStream) {
        return Refused(status::NoStandardMatrix());
    }
    // Standard input and output are no files of the set; a shell has already
    // opened whatever they stand for.
    std::vector<NamedFile> named;
    std::vector<std::size_t> index;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].path != kStandardStream) {
            named.push_back(files[i]);
            index.push_back(i);
        }
    }
    std::size_t a = 0;
    std::size_t b = 0;
    if (FindSameFile(named, a, b)) {
        return Refused(status::SameFile(files[index[a]], files[index[b]]));
    }
    try {
        return Run(files, settings, options, formats);
    } catch (const std::bad_alloc&) {
        return Refused(status::OutOfMemory(files[kIn]));
    }
}

ProcessResult CheckInput(const std::string& inFile, const ProcessSettings& settings,
                         const FormatOptions& formats) {
    if (inFile.empty()) {
        return Refused(status::MissingNames(true, false, false));
    }
    const NamedFile in{"infile", inFile};
    try {
        AlignmentInput input;
        std::string reason;
        if (!input.open(inFile, formats, reason)) {
            return Refused(status::CannotOpen(in, reason));
        }
        TextWriter discarded;
        SiteMatrix matrix;
        const ConversionOutcome converted =
            input.convert(discarded, discarded, settings.mode, matrix);
        if (!input.readError().empty()) {
            return Refused(status::CannotRead(in, input.readError()));
        }
        if (!converted.ok) {
            return Refused(status::BadInput(in, converted.line, converted.problem));
        }
        ProcessResult done{true, std::string(status::kChecked), {}};
        done.warnings = SiteCountWarning(in.shown(), converted, input.fasta());
        return done;
    } catch (const std::bad_alloc&) {
        return Refused(status::OutOfMemory(in));
    }
}

}  // namespace tavlo
