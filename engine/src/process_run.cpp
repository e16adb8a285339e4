#include <array>
#include <new>
#include <string>
#include <utility>

#include "conversion_pass.h"
#include "distance_pass.h"
#include "line_reader.h"
#include "result_files.h"
#include "run_progress.h"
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

// A replacement that failed part way: what changed, truthfully.
std::string CannotReplace(const std::array<NamedFile, 3>& results,
                          const platform::CommitOutcome& outcome) {
    std::string changed;
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (outcome.replaced[i]) {
            changed += (changed.empty() ? "" : ", ") + results[i].role + " " + results[i].shown();
        }
    }
    const NamedFile& f = results[outcome.failed];
    return "Error: cannot replace " + f.role + " " + f.shown() + " (" + outcome.error + "). " +
           (changed.empty() ? "No file was changed."
                            : "Only these now hold new results, as their earlier files could "
                              "not be put back: " +
                                  changed + ".");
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

std::string OutOfMemory(const NamedFile& f) {
    return "Error: not enough memory for the sites of " + f.role + " " + f.shown() +
           ". No file was changed.";
}

}  // namespace status

std::string StatisticsFileName(const std::string& pdistFile) { return pdistFile + "_stat.txt"; }

namespace {

enum FileRole : std::size_t { kIn, kOut, kPdist, kStat };

ProcessResult Refused(std::string status) { return {false, std::move(status)}; }

ProcessResult Run(const std::array<NamedFile, 4>& files, const ProcessSettings& settings,
                  const RunOptions& options) {
    LineReader in;
    std::string reason;
    if (!in.open(files[kIn].path, reason)) {
        return Refused(status::CannotOpen(files[kIn], reason));
    }
    RunProgress progress(options.progress);
    if (options.progress) {
        in.onRead(
            [&progress, &in](std::size_t bytes) { progress.inputRead(bytes, in.sizeHint()); });
    }
    std::array<PendingFile, 3> results;
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (!results[i].create(files[kOut + i].path, reason)) {
            return Refused(status::CannotCreate(files[kOut + i], reason));
        }
    }
    PendingFile& out = results[0];
    PendingFile& pdist = results[1];
    PendingFile& stat = results[2];

    SiteMatrix matrix;
    const ConversionOutcome converted =
        ConversionPass(in, out.writer(), pdist.writer(), settings.mode, matrix);
    if (!in.readError().empty()) {
        return Refused(
            status::WrittenThrough(files, results, status::CannotRead(files[kIn], in.readError())));
    }
    if (!converted.ok) {
        return Refused(status::WrittenThrough(
            files, results, status::BadInput(files[kIn], converted.line, converted.problem)));
    }
    DistancePass(pdist.writer(), stat.writer(), settings, matrix, options.threads, &progress);

    for (std::size_t i = 0; i < results.size(); ++i) {
        if (!results[i].finish(reason)) {
            return Refused(status::WrittenThrough(files, results,
                                                  status::CannotWrite(files[kOut + i], reason)));
        }
    }
    const platform::CommitOutcome committed = CommitAll({&out, &pdist, &stat});
    if (!committed.ok) {
        return Refused(
            status::CannotReplace({files[kOut], files[kPdist], files[kStat]}, committed));
    }
    return {true, std::string(status::kProcessing) + std::string(status::kSuccess)};
}

}  // namespace

ProcessResult ProcessRun(const std::string& inFile, const std::string& outFile,
                         const std::string& pdistFile, const ProcessSettings& settings,
                         const RunOptions& options) {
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
    std::size_t a = 0;
    std::size_t b = 0;
    if (FindSameFile({files.begin(), files.end()}, a, b)) {
        return Refused(status::SameFile(files[a], files[b]));
    }
    try {
        return Run(files, settings, options);
    } catch (const std::bad_alloc&) {
        return Refused(status::OutOfMemory(files[kIn]));
    }
}

}  // namespace tavlo
