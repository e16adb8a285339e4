#include <array>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "alignment_input.h"
#include "base/memory_room.h"
#include "base/run_progress.h"
#include "base/status_texts.h"
#include "close_pairs_pass.h"
#include "convert/conversion_pass.h"
#include "convert/fasta_writer.h"
#include "count/distance_model.h"
#include "count/site_rules.h"
#include "distance_pass.h"
#include "input/input_source.h"
#include "input/stored_alignment.h"
#include "output/matrix_layout.h"
#include "output/pair_limit.h"
#include "output/result_files.h"
#include "output/standard_output.h"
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

std::string StandardOutputIsFile(const NamedFile& f) {
    return "Error: standard output, where the outfile goes, is the same file as the " + f.role +
           " " + f.shown() + ". Please choose different files and press 'Process' button again.";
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
std::string CannotReplace(const std::vector<NamedFile>& results, const CommitOutcome& outcome) {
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
        if (results[i].writesThrough() && results[i].delivered()) {
            text += " The " + files[i + 1].role + " " + files[i + 1].shown() +
                    " is not a file and may have received part of its result.";
        }
    }
    return text;
}

std::string SystemRefused(const std::system_error& e) {
    return std::string("Error: the system refused the run a resource (") + e.what() +
           "). No file was changed.";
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

std::string RulesRefused(const NamedFile& f, const std::string& problem) {
    return "Error: " + f.role + " " + f.shown() + ": " + problem + ". No file was changed.";
}

std::string SimilarityOfModel(DistanceModel model) {
    return "Error: similarities are written for the p-distance only, not for the " +
           std::string(ModelName(model)) +
           " distance. Please correct it and press 'Process' "
           "button again.";
}

// One warning a pair, for the first few, and one for the rest.
std::string SaturationWarnings(const SaturatedPairs& pairs, const SiteMatrix& matrix,
                               DistanceModel model) {
    const auto name = [&](std::size_t t) {
        const std::string& label = matrix.labels[t];
        return label.substr(0, label.find_last_not_of(' ') + 1);
    };
    const std::string beyond =
        "beyond the saturation of the " + std::string(ModelName(model)) + " distance";
    std::string text;
    for (const auto& [e, j] : pairs.named) {
        text += (text.empty() ? "" : "\n") + std::string("Warning: the pair '") + name(j) +
                "' and '" + name(e) + "' is " + beyond + "; its value is NaN.";
    }
    if (pairs.count > pairs.named.size()) {
        text += "\nWarning: " + std::to_string(pairs.count - pairs.named.size()) +
                " more pairs are " + beyond + "; their values are NaN.";
    }
    return text;
}

std::string Gigabytes(std::uint64_t bytes) {
    const std::uint64_t tenths = (bytes + 50'000'000) / 100'000'000;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GB";
}

std::string NotEnoughMemory(const NamedFile& f, const tavlo::NotEnoughMemory& e) {
    return "Error: not enough memory: " + f.role + " " + f.shown() + " needs about " +
           Gigabytes(e.needed()) + ", " + Gigabytes(e.available()) +
           " available. No file was changed.";
}

std::string CannotMake(const NamedFile& f, const std::string& reason) {
    return "Error: cannot make " + f.role + " " + f.shown() + " (" + reason +
           "). No file was changed.";
}

std::string LimitNeedsLongLayout() {
    return "Error: a limit on the values needs the long layout of the p-distances file. No file "
           "was changed.";
}

std::string BadLimit(const std::string& text, const std::string& problem) {
    return "Error: the limit on the values must be " + problem + ", found '" +
           NamedFile{"", text}.shown() + "'. No file was changed.";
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
    PendingFile valueFile;             // only when the format options ask for one

    TextWriter& writer(std::size_t role) {
        if (role == toStandardOutput) {
            return standardOutput;
        }
        return pending[role - kOut] ? results[role - kOut].writer() : discarded;
    }
};

bool DefaultRules(const SiteRules& rules) {
    return !rules.ignoreCase && rules.drop == SiteDrop::BothGaps && rules.model == DistanceModel::P;
}

// The matrix recoded for the rules; `problem` says why the input cannot take
// them. The default rules leave the matrix as it is, unread.
RuledSites RuleSites(SiteMatrix& matrix, const SiteRules& rules, const ProcessSettings& settings,
                     unsigned threads, std::string& problem) {
    if (DefaultRules(rules)) {
        return {};
    }
    const bool protein = ReadsAsProtein(matrix, threads);
    problem = SiteRulesProblem(rules, settings, protein);
    if (!problem.empty()) {
        return {};
    }
    return ApplySiteRules(matrix, rules, protein, threads);
}

std::vector<std::string> TrimmedLabels(const SiteMatrix& matrix) {
    std::vector<std::string> names;
    names.reserve(matrix.labels.size());
    for (const std::string& label : matrix.labels) {
        names.emplace_back(Trimmed(label));
    }
    return names;
}

// Asks the value file for its bytes and writes them to its pending file.
std::string WriteValueFile(const ValueFile& valueFile, PendingFile& file) {
    TextWriter& writer = file.writer();
    return valueFile.finish([&writer](const char* data, std::size_t size) {
        writer.write(std::string_view(data, size));
        return true;
    });
}

ProcessResult Run(const std::array<NamedFile, 4>& files, const NamedFile& valueName,
                  const ProcessSettings& settings, const RunOptions& options,
                  const FormatOptions& formats, const PairLimit* limit) {
    const ValueFile& valueFile = formats.valueFile;
    const bool withValueFile = !valueFile.path.empty();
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
    if (withValueFile && !d.valueFile.create(valueName.path, reason)) {
        return Refused(status::CannotCreate(valueName, reason));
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
    // A disk that filled while the alignment was written ended the reading
    // and makes the count pointless: the close below gives the reason.
    const bool writeFailed = out.failed() || pdist.failed();
    if (!converted.ok && !writeFailed) {
        return refused(status::BadInput(files[kIn], converted.line, converted.problem));
    }
    if (formats.strict && SiteCountDiffers(converted, in.fasta())) {
        return refused(
            status::BadInput(files[kIn], converted.headerLine, SiteCountProblem(converted)));
    }
    const SiteRules& rules = formats.siteRules;
    std::string problem;
    const RuledSites ruled = RuleSites(matrix, rules, settings, options.threads, problem);
    if (!problem.empty()) {
        return refused(status::RulesRefused(files[kIn], problem));
    }
    if (withValueFile && valueFile.begin) {
        if (std::string made = valueFile.begin(TrimmedLabels(matrix)); !made.empty()) {
            return refused(status::CannotMake(valueName, made));
        }
    }
    SaturatedPairs saturated;
    if (!writeFailed) {
        if (fastaOut) {
            WriteFasta(out, matrix, settings.mode);
        }
        TextWriter& stat = d.writer(kStat);
        const bool withStatistics = d.pending[kStat - kOut];
        const std::unique_ptr<MatrixLayoutWriter> layout =
            MakeLayoutWriter(formats.layout, matrix, settings, rules);
        if (limit != nullptr) {
            ClosePairsPass(pdist, withStatistics ? &stat : nullptr, settings, matrix,
                           options.threads, *limit, &progress, withValueFile ? &valueFile : nullptr,
                           &ruled);
        } else {
            saturated = DistancePass(pdist, stat, settings, matrix, options.threads, *layout,
                                     &progress, &ruled, withValueFile ? &valueFile : nullptr);
        }
    }
    if (withValueFile && valueFile.finish && !writeFailed) {
        if (std::string made = WriteValueFile(valueFile, d.valueFile); !made.empty()) {
            return refused(status::CannotMake(valueName, made));
        }
    }

    if (d.toStandardOutput != 0 && !d.standardOutput.close(reason)) {
        return refused(status::CannotWrite(files[d.toStandardOutput], reason));
    }
    std::vector<PendingFile*> committed;
    std::vector<NamedFile> names;
    for (std::size_t i = 0; i < d.results.size(); ++i) {
        if (!d.pending[i]) {
            continue;
        }
        if (!d.results[i].finish(reason)) {
            return refused(status::CannotWrite(files[kOut + i], reason));
        }
        committed.push_back(&d.results[i]);
        names.push_back(files[kOut + i]);
    }
    if (withValueFile) {
        if (!d.valueFile.finish(reason)) {
            return refused(status::CannotWrite(valueName, reason));
        }
        committed.push_back(&d.valueFile);
        names.push_back(valueName);
    }
    const CommitOutcome outcome = CommitAll(committed, [&](std::size_t i) {
        if (options.notice) {
            options.notice("Waiting for another run that is writing the " + names[i].role + " " +
                           names[i].shown() + ".");
        }
    });
    if (!outcome.ok) {
        return Refused(status::CannotReplace(names, outcome));
    }
    ProcessResult done{true, std::string(status::kProcessing) + std::string(status::kSuccess), {}};
    done.warnings = InputWarnings(files[kIn], in, converted, matrix);
    if (saturated.count > 0) {
        done.warnings += (done.warnings.empty() ? "" : "\n") +
                         status::SaturationWarnings(saturated, matrix, rules.model);
    }
    const std::string left = CommitWarnings(outcome);
    if (!left.empty()) {
        done.warnings += (done.warnings.empty() ? "" : "\n") + left;
    }
    return done;
}

// The statistics file's name for a run: beside the matrix, where it is given,
// or none (empty). A run that writes only close pairs writes their
// statistics only where asked.
std::string StatisticsPath(const std::string& pdistFile, const FormatOptions& formats) {
    switch (formats.statistics.kind) {
        case StatisticsTarget::Kind::Path:
            return formats.statistics.path;
        case StatisticsTarget::Kind::None:
            return {};
        case StatisticsTarget::Kind::BesideMatrix:
            break;
    }
    return formats.pairLimit.empty() ? StatisticsFileName(pdistFile) : std::string();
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
    if (settings.asSimilarity != 0 && formats.siteRules.model != DistanceModel::P) {
        return Refused(status::SimilarityOfModel(formats.siteRules.model));
    }
    const std::array<NamedFile, 4> files = {
        NamedFile{"infile", inFile},
        NamedFile{"outfile", outFile},
        NamedFile{"p-distances file", pdistFile},
        NamedFile{"statistics file", StatisticsPath(pdistFile, formats)},
    };
    PairLimit limit;
    if (!formats.pairLimit.empty()) {
        if (formats.layout != MatrixLayout::Long) {
            return Refused(status::LimitNeedsLongLayout());
        }
        std::string problem;
        if (!limit.parse(formats.pairLimit, settings, problem)) {
            return Refused(status::BadLimit(formats.pairLimit, problem));
        }
    }
    const NamedFile valueName{formats.valueFile.role, formats.valueFile.path};
    if (pdistFile == kStandardStream && outFile == kStandardStream) {
        return Refused(status::NoStandardMatrix());
    }
    if (formats.statistics.kind == StatisticsTarget::Kind::BesideMatrix &&
        formats.pairLimit.empty() && (pdistFile == kStandardStream || IsStream(pdistFile))) {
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
    if (!valueName.path.empty()) {
        named.push_back(valueName);
    }
    std::size_t a = 0;
    std::size_t b = 0;
    if (FindSameFile(named, a, b)) {
        const auto shown = [&](std::size_t k) {
            return k < index.size() ? files[index[k]] : valueName;
        };
        return Refused(status::SameFile(shown(a), shown(b)));
    }
    if (outFile == kStandardStream) {
        // A shell opened standard output onto a file before the run: written
        // there, the alignment would be lost to the replaced file or mixed
        // with the file being read.
        const platform::FileIdentity out = StandardStreamIdentity(1);
        for (const std::size_t i : {kIn, kPdist, kStat}) {
            const platform::FileIdentity f = files[i].path == kStandardStream
                                                 ? StandardStreamIdentity(0)
                                                 : platform::IdentityOf(files[i].path);
            if (out.exists && f.exists && out.volume == f.volume && out.index == f.index) {
                return Refused(status::StandardOutputIsFile(files[i]));
            }
        }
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
        return Run(files, valueName, settings, options, formats,
                   formats.pairLimit.empty() ? nullptr : &limit);
    } catch (const NotEnoughMemory& e) {
        return Refused(status::NotEnoughMemory(files[kIn], e));
    } catch (const std::bad_alloc&) {
        return Refused(status::OutOfMemory(files[kIn]));
    } catch (const std::length_error&) {
        return Refused(status::OutOfMemory(files[kIn]));
    } catch (const std::system_error& e) {
        // Threads are optional everywhere; this is the last line of defence.
        return Refused(status::SystemRefused(e));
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
        const std::string problem =
            DefaultRules(formats.siteRules)
                ? std::string()
                : SiteRulesProblem(formats.siteRules, settings, ReadsAsProtein(matrix, 0));
        if (!problem.empty()) {
            return Refused(status::RulesRefused(in, problem));
        }
        ProcessResult done{true, std::string(status::kChecked), {}};
        done.warnings = InputWarnings(in, input, converted, matrix);
        return done;
    } catch (const NotEnoughMemory& e) {
        return Refused(status::NotEnoughMemory(in, e));
    } catch (const std::bad_alloc&) {
        return Refused(status::OutOfMemory(in));
    } catch (const std::length_error&) {
        return Refused(status::OutOfMemory(in));
    } catch (const std::system_error& e) {
        return Refused(status::SystemRefused(e));
    }
}

}  // namespace tavlo
