#include <array>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <utility>

#include "alignment_input.h"
#include "conversion_pass.h"
#include "distance_pass.h"
#include "fasta_writer.h"
#include "input_source.h"
#include "matrix_layout.h"
#include "result_files.h"
#include "run_progress.h"
#include "standard_output.h"
#include "status_texts.h"
#include "stored_alignment.h"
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
        if (results[i].writesThrough() && results[i].delivered()) {
            text += " The " + files[i + 1].role + " " + files[i + 1].shown() +
                    " is not a file and may have received part of its result.";
        }
    }
    return text;
}

std::string SwappedNames(const NamedFile& out, bool holdsFasta) {
    return "Error: the " + out.role + " " + out.shown() + " holds " +
           (holdsFasta ? "a FASTA alignment, which this run would replace with PHYLIP text"
                       : "a PHYLIP file, which this run would replace with FASTA text") +
           ": were the infile and outfile given the other way round? No file was changed "
           "(--force replaces it).";
}

std::string NoStandardMatrix() {
    return "Error: the outfile and the p-distances file cannot both be standard output ('-'). "
           "Please choose a file name and press 'Process' button again.";
}

std::string NoStatisticsBeside(const NamedFile& pdist) {
    return "Error: the " + pdist.role + " " +
           (pdist.path == kStandardStream ? "is standard output ('-')"
                                          : pdist.shown() + " is not a file") +
           ", and no statistics file can be made beside it. Please give "
           "--stats FILE for the statistics, or --stats none.";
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

// The null device, which keeps nothing of what it is given.
bool IsNullDevice(const std::string& path) {
#ifdef _WIN32
    return path.size() == 3 && (path[0] == 'N' || path[0] == 'n') &&
           (path[1] == 'U' || path[1] == 'u') && (path[2] == 'L' || path[2] == 'l');
#else
    return path == "/dev/null";
#endif
}

// A FIFO or a device, which is written as the run goes and has no folder to
// hold a file beside it.
bool IsStream(const std::string& path) {
    std::error_code ec;
    try {
        const std::filesystem::file_type type =
            std::filesystem::status(std::filesystem::path(std::u8string(path.begin(), path.end())),
                                    ec)
                .type();
        return type == std::filesystem::file_type::fifo ||
               type == std::filesystem::file_type::character ||
               type == std::filesystem::file_type::block;
    } catch (const std::filesystem::filesystem_error&) {
        return false;
    }
}

// The warnings of a run that read its whole input.
std::string InputWarnings(const NamedFile& in, const AlignmentInput& input,
                          const ConversionOutcome& converted, const SiteMatrix& matrix) {
    return JoinWarnings(
        SiteCountWarning(in.shown(), converted, input.fasta(), input.relaxed(), &matrix),
        input.fasta() ? std::string() : DuplicateNameWarning(in.shown(), matrix));
}

// Chooses the writers of one run: OUT or PDIST "-" is standard output, a
// statistics file may be left out, and a matrix layout without the taxon
// count line takes none from the readers.
struct Destinations {
    std::array<PendingFile, 3> results;
    // Which of OUT, PDIST and the statistics file are files of the set.
    std::array<bool, 3> pending = {true, true, true};
    TextWriter standardOutput;
    TextWriter discarded;              // a writer attached to nothing drops what it gets
    std::size_t toStandardOutput = 0;  // kOut or kPdist, or 0 for neither

    TextWriter& writer(std::size_t role) {
        if (role == toStandardOutput) {
            return standardOutput;
        }
        return pending[role - kOut] ? results[role - kOut].writer() : discarded;
    }
};

ProcessResult Run(const std::array<NamedFile, 4>& files, const ProcessSettings& settings,
                  const RunOptions& options, const FormatOptions& formats) {
    // Names are cut to PHYLIP's 10 characters only for a PHYLIP file that
    // keeps them; every other file takes them whole.
    const bool fastaOut = formats.outFormat == AlignmentFormat::Fasta;
    const bool phylipKept =
        (!fastaOut && !IsNullDevice(files[kOut].path)) || StartsWithTaxonCount(formats.layout);
    FormatOptions reading = formats;
    reading.fullNames = formats.fullNames || !phylipKept;
    AlignmentInput in;
    std::string reason;
    if (!in.open(files[kIn].path, reading, reason)) {
        return Refused(status::CannotOpen(files[kIn], reason));
    }
    RunProgress progress(options.progress);
    if (options.progress) {
        in.onRead(
            [&progress, &in](std::size_t bytes) { progress.inputRead(bytes, in.likelyBytes()); });
    }
    Destinations d;
    for (const std::size_t role : {kOut, kPdist}) {
        if (files[role].path == kStandardStream) {
            d.toStandardOutput = role;
            d.pending[role - kOut] = false;
        }
    }
    d.pending[kStat - kOut] = !files[kStat].path.empty();
    if (d.toStandardOutput != 0 && !AttachStandardOutput(d.standardOutput, reason)) {
        return Refused(status::CannotCreate(files[d.toStandardOutput], reason));
    }
    for (std::size_t i = 0; i < d.results.size(); ++i) {
        if (d.pending[i] && !d.results[i].create(files[kOut + i].path, reason)) {
            return Refused(status::CannotCreate(files[kOut + i], reason));
        }
    }
    TextWriter& out = d.writer(kOut);
    TextWriter& pdist = d.writer(kPdist);
    auto refused = [&](std::string text) {
        text = status::WrittenThrough(files, d.results, std::move(text));
        if (d.toStandardOutput != 0 && d.standardOutput.delivered()) {
            text += d.toStandardOutput == kOut
                        ? " Standard output may have received part of the converted alignment."
                        : " Standard output may have received part of the p-distances.";
        }
        return Refused(std::move(text));
    };

    SiteMatrix matrix;
    const ConversionOutcome converted = in.convert(
        fastaOut ? d.discarded : out, StartsWithTaxonCount(formats.layout) ? pdist : d.discarded,
        settings.mode, matrix);
    if (!in.readError().empty()) {
        return refused(status::CannotRead(files[kIn], in.readError()));
    }
    if (!converted.ok) {
        return refused(status::BadInput(files[kIn], converted.line, converted.problem));
    }
    if (formats.strict && SiteCountDiffers(converted, in.fasta())) {
        return refused(
            status::BadInput(files[kIn], converted.headerLine, SiteCountProblem(converted)));
    }
    if (fastaOut) {
        WriteFasta(out, matrix, settings.mode);
    }
    const std::unique_ptr<MatrixLayoutWriter> layout =
        MakeLayoutWriter(formats.layout, matrix, settings);
    DistancePass(pdist, d.writer(kStat), settings, matrix, options.threads, *layout, &progress);

    if (d.toStandardOutput != 0 && !d.standardOutput.close(reason)) {
        return refused(status::CannotWrite(files[d.toStandardOutput], reason));
    }
    std::vector<PendingFile*> committed;
    std::vector<std::size_t> roles;
    for (std::size_t i = 0; i < d.results.size(); ++i) {
        if (!d.pending[i]) {
            continue;
        }
        if (!d.results[i].finish(reason)) {
            return refused(status::CannotWrite(files[kOut + i], reason));
        }
        committed.push_back(&d.results[i]);
        roles.push_back(i);
    }
    const platform::CommitOutcome outcome = CommitAll(committed);
    if (!outcome.ok) {
        // The report names the files of the whole set, the outfile first.
        platform::CommitOutcome whole = outcome;
        whole.failed = roles[outcome.failed];
        whole.replaced.assign(d.results.size(), false);
        for (std::size_t k = 0; k < roles.size() && k < outcome.replaced.size(); ++k) {
            whole.replaced[roles[k]] = outcome.replaced[k];
        }
        return Refused(status::CannotReplace({files[kOut], files[kPdist], files[kStat]}, whole));
    }
    ProcessResult done{true, std::string(status::kProcessing) + std::string(status::kSuccess), {}};
    done.warnings = InputWarnings(files[kIn], in, converted, matrix);
    return done;
}

// The statistics file's name for a run: beside the matrix, where it is given,
// or none (empty).
std::string StatisticsPath(const std::string& pdistFile, const StatisticsTarget& target) {
    switch (target.kind) {
        case StatisticsTarget::Kind::Path:
            return target.path;
        case StatisticsTarget::Kind::None:
            return {};
        case StatisticsTarget::Kind::BesideMatrix:
            break;
    }
    return StatisticsFileName(pdistFile);
}

}  // namespace

ProcessResult ProcessRun(const std::string& inFile, const std::string& outFile,
                         const std::string& pdistFile, const ProcessSettings& settings,
                         const RunOptions& options, const FormatOptions& formats) {
    const bool statisticsNamed =
        formats.statistics.kind != StatisticsTarget::Kind::Path || !formats.statistics.path.empty();
    std::string missing = status::MissingNames(inFile.empty(), outFile.empty(), pdistFile.empty());
    if (!missing.empty()) {
        return Refused(std::move(missing));
    }
    if (!statisticsNamed) {
        return Refused(
            "Error: statistics file name not defined. Please give --stats FILE or --stats none.");
    }
    if (settings.decimalPlaces < 0 || settings.decimalPlaces > kMaxDecimalPlaces) {
        return Refused(status::DecimalPlacesOutOfRange(settings.decimalPlaces));
    }
    const std::array<NamedFile, 4> files = {
        NamedFile{"infile", inFile},
        NamedFile{"outfile", outFile},
        NamedFile{"p-distances file", pdistFile},
        NamedFile{"statistics file", StatisticsPath(pdistFile, formats.statistics)},
    };
    if (pdistFile == kStandardStream && outFile == kStandardStream) {
        return Refused(status::NoStandardMatrix());
    }
    if (formats.statistics.kind == StatisticsTarget::Kind::BesideMatrix &&
        (pdistFile == kStandardStream || IsStream(pdistFile))) {
        return Refused(status::NoStatisticsBeside(files[kPdist]));
    }
    if (files[kStat].path == kStandardStream) {
        return Refused(
            "Error: the statistics file cannot be standard output ('-'). Please give a file "
            "name or --stats none.");
    }
    // Standard input and output are no files of the set; a shell has already
    // opened whatever they stand for.
    std::vector<NamedFile> named;
    std::vector<std::size_t> index;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].path != kStandardStream && !files[i].path.empty()) {
            named.push_back(files[i]);
            index.push_back(i);
        }
    }
    std::size_t a = 0;
    std::size_t b = 0;
    if (FindSameFile(named, a, b)) {
        return Refused(status::SameFile(files[index[a]], files[index[b]]));
    }
    if (!formats.force && outFile != kStandardStream) {
        const StoredAlignment stored = StoredAlignmentAt(outFile);
        const bool fastaOut = formats.outFormat == AlignmentFormat::Fasta;
        if ((stored == StoredAlignment::Fasta && !fastaOut) ||
            (stored == StoredAlignment::Phylip && fastaOut)) {
            return Refused(status::SwappedNames(files[kOut], !fastaOut));
        }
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
        if (formats.strict && SiteCountDiffers(converted, input.fasta())) {
            return Refused(status::BadInput(in, converted.headerLine, SiteCountProblem(converted)));
        }
        ProcessResult done{true, std::string(status::kChecked), {}};
        done.warnings = InputWarnings(in, input, converted, matrix);
        return done;
    } catch (const std::bad_alloc&) {
        return Refused(status::OutOfMemory(in));
    }
}

}  // namespace tavlo
