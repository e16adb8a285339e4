#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "against_pass.h"
#include "alignment_input.h"
#include "base/memory_room.h"
#include "base/run_progress.h"
#include "close_pairs_pass.h"
#include "convert/conversion_pass.h"
#include "convert/fasta_writer.h"
#include "count/complete_deletion.h"
#include "count/distance_model.h"
#include "count/site_rules.h"
#include "distance_pass.h"
#include "input/input_source.h"
#include "input/stored_alignment.h"
#include "output/matrix_layout.h"
#include "output/pair_limit.h"
#include "output/result_files.h"
#include "output/standard_output.h"
#include "output/taxon_clusters.h"
#include "platform/file_system.h"
#include "sparse/difference_probe.h"
#include "sparse/difference_set.h"
#include "sparse/matrix_differences.h"
#include "tavlo/tavlo.h"

namespace tavlo {

namespace status {

// A message about one file, with the system's reason or the fault found.
StatusMessage About(StatusKind kind, const NamedFile& f, std::string reason = {}) {
    StatusMessage m{kind};
    m.file = {f.role, f.path};
    m.reason = std::move(reason);
    return m;
}

// The three flags form a bit index into the table, infile 1, outfile 2 and p-distances file 4, so
// the order of the entries is fixed. With OUT and PDIST missing the index is 2 + 4 = 6,
// OutfileAndPdistMissing; with none missing it is 0, Success, which ProcessRun takes as leave to
// go on.
StatusMessage MissingNames(bool inMissing, bool outMissing, bool pdistMissing) {
    static constexpr StatusKind kMissing[] = {
        StatusKind::Success,
        StatusKind::InfileMissing,
        StatusKind::OutfileMissing,
        StatusKind::InfileAndOutfileMissing,
        StatusKind::PdistMissing,
        StatusKind::InfileAndPdistMissing,
        StatusKind::OutfileAndPdistMissing,
        StatusKind::AllNamesMissing,
    };
    const int which = (inMissing ? 1 : 0) | (outMissing ? 2 : 0) | (pdistMissing ? 4 : 0);
    return StatusMessage{kMissing[which]};
}

// A FIFO or device got what was written before a refusal.
void WrittenThrough(const std::array<NamedFile, 4>& files,
                    const std::array<PendingFile, 3>& results, ProcessResult& result) {
    for (std::size_t i = 0; i < results.size(); ++i) {
        // results starts at OUT while files starts at the infile, hence i + 1 below. A stream that
        // received nothing needs no mention.
        if (results[i].writesThrough() && results[i].delivered()) {
            result.additions.push_back(About(StatusKind::WrittenThrough, files[i + 1]));
        }
    }
}

// One warning a pair, for the first few, and one for the rest.
void SaturationWarnings(const SaturatedPairs& pairs, const SiteMatrix& matrix, DistanceModel model,
                        std::vector<StatusMessage>& warnings) {
    const auto name = [&](std::size_t t) {
        const std::string& label = matrix.labels[t];
        // Cuts trailing spaces. For a label of spaces alone find_last_not_of gives npos, and npos
        // + 1 wraps to 0, so the name becomes empty.
        return label.substr(0, label.find_last_not_of(' ') + 1);
    };
    for (const auto& [e, j] : pairs.named) {
        StatusMessage m{StatusKind::SaturatedPair};
        m.taxon = name(j);
        m.otherTaxon = name(e);
        m.model = ModelName(model);
        warnings.push_back(std::move(m));
    }
    // count covers all the pairs and named only the first few: 12 pairs with 5 named give five
    // warnings and a sixth with the number 7.
    if (pairs.count > pairs.named.size()) {
        StatusMessage m{StatusKind::MoreSaturatedPairs};
        m.number = static_cast<long long>(pairs.count - pairs.named.size());
        m.model = ModelName(model);
        warnings.push_back(std::move(m));
    }
}

StatusMessage BadInput(const NamedFile& f, std::size_t line, std::string problem) {
    StatusMessage m = About(StatusKind::BadInput, f, std::move(problem));
    m.line = line;
    return m;
}

StatusMessage SystemRefused(const std::system_error& e) {
    StatusMessage m{StatusKind::SystemRefused};
    m.reason = e.what();
    return m;
}

StatusMessage NotEnoughRoom(const NamedFile& f, const tavlo::NotEnoughMemory& e) {
    StatusMessage m = About(StatusKind::NotEnoughRoom, f);
    m.number = static_cast<long long>(e.needed());
    m.otherNumber = static_cast<long long>(e.available());
    m.line = e.line();
    m.alternative = e.line() > 0;
    return m;
}

}  // namespace status

std::string StatisticsFileName(const std::string& pdistFile) { return pdistFile + "_stat.txt"; }

namespace {

// Indexes the files array of a run. Outputs sit one place lower in Destinations::results, so kStat
// (3) is results[2]. kIn has to stay 0, since Destinations::toStandardOutput uses 0 for neither
// output.
enum FileRole : std::size_t { kIn, kOut, kPdist, kStat };

ProcessResult Refused(StatusMessage outcome) { return {false, std::move(outcome), {}, {}}; }

ProcessResult Refused(StatusKind kind) { return Refused(StatusMessage{kind}); }

// The warnings of a run that read its whole input.
std::vector<StatusMessage> InputWarnings(const NamedFile& in, const AlignmentInput& input,
                                         const ConversionOutcome& converted,
                                         const SiteMatrix& matrix) {
    std::vector<StatusMessage> warnings;
    AddSiteCountWarning(in.path, converted, input.fasta(), input.relaxed(), matrix, warnings);
    if (!input.fasta()) {
        AddDuplicateNameWarning(in.path, matrix, warnings);
    }
    return warnings;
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
    PendingFile clustersFile;          // likewise

    // The writer for kOut, kPdist or kStat. An output left out gets the discarding writer, so
    // callers need no test of their own. kIn must not be passed: it equals the 0 that
    // toStandardOutput holds when neither output goes there.
    TextWriter& writer(std::size_t role) {
        if (role == toStandardOutput) {
            return standardOutput;
        }
        return pending[role - kOut] ? results[role - kOut].writer() : discarded;
    }
};

// The matrix recoded for the rules; `problem` says why the input cannot take
// them. The default rules leave the matrix as it is, unread.
RuledSites RuleSites(SiteMatrix& matrix, const SiteRules& rules, SiteDeletion deletion,
                     const ProcessSettings& settings, unsigned threads, std::string& problem) {
    const bool complete = deletion == SiteDeletion::Complete;
    if (IsDefault(rules) && !complete) {
        return {};
    }
    const ByteSet used = BytesInMatrix(matrix, threads);
    const bool protein = HoldsProteinLetter(used);
    problem = SiteRulesProblem(rules, settings, protein);
    if (!problem.empty()) {
        return {};
    }
    // The sites that some pair drops leave every pair before the rules
    // recode the cells that stay.
    const std::size_t deleted =
        complete ? DeleteIncompleteSites(matrix, rules, protein, threads) : 0;
    RuledSites ruled = ApplySiteRules(matrix, rules, protein, threads);
    ruled.smallLetters = HoldsSmallLetter(used);
    ruled.completeDeletion = complete;
    ruled.sitesDeleted = deleted;
    return ruled;
}

// The same for a run that read the taxa's differences: the set is recoded
// in place.
RuledSites RuleDifferences(DifferenceSet& differences, const SiteRules& rules,
                           const ProcessSettings& settings, std::string& problem) {
    RuledSites ruled;
    ruled.rules = rules;
    if (IsDefault(rules)) {
        return ruled;
    }
    const bool protein = DifferencesReadAsProtein(differences);
    problem = SiteRulesProblem(rules, settings, protein);
    if (problem.empty()) {
        differences = differences.recoded(SiteCode(rules, protein));
    }
    return ruled;
}

// True where a run reads its input as the taxa's differences alone: it
// keeps only close pairs, writes no alignment and no picture of every
// value, reads FASTA in normal form, and its taxa differ little, as a look
// at the input's start tells (standard input, which cannot be looked at,
// is read so and its cells made again where that was wrong).
bool ReadsDifferences(const std::string& inPath, const AlignmentInput& in,
                      const ProcessSettings& settings, const RunOptions& options,
                      const FormatOptions& formats, const PairLimit* limit, bool withValueFile,
                      bool outDiscarded) {
    using Way = RunOptions::PairSearch;
    // Complete deletion looks at every taxon's cells at every site.
    if (limit == nullptr || !in.fasta() || !outDiscarded || withValueFile ||
        formats.deletion == SiteDeletion::Complete ||
        settings.mode != ConversionMode::PointToNormal || options.pairSearch == Way::CountEvery ||
        formats.layout != MatrixLayout::Long) {
        return false;
    }
    // The nearest taxa without a limit come from every pair counted.
    if (formats.nearest > 0 && formats.pairLimit.empty() && formats.maxDifferences < 0) {
        return false;
    }
    if (options.pairSearch == Way::FromDifferences || inPath == kStandardStream) {
        return true;
    }
    std::size_t sites = 0;
    const double stretches = ProbeStretches(inPath, sites);
    return sites > 0 && DifferencesPay(stretches, static_cast<double>(sites),
                                       static_cast<double>(limit->mostDifferences(sites)));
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
    // An empty return means success, anything else is the reason. The callback answers true even
    // after a failed write, because a write failure is told later, when PendingFile::finish closes
    // the writer.
    return valueFile.finish([&writer](const char* data, std::size_t size) {
        writer.write(std::string_view(data, size));
        return true;
    });
}

ProcessResult Run(const std::array<NamedFile, 4>& files, const NamedFile& valueName,
                  const NamedFile& clustersName, const ProcessSettings& settings,
                  const RunOptions& options, const FormatOptions& formats, const PairLimit* limit) {
    const ValueFile& valueFile = formats.valueFile;
    const bool withValueFile = !valueFile.path.empty();
    const bool withClusters = !clustersName.path.empty();
    // Names are cut to PHYLIP's 10 characters only for a PHYLIP file that
    // keeps them; every other file takes them whole.
    const bool fastaOut = formats.outFormat == AlignmentFormat::Fasta;
    const bool phylipKept = (!fastaOut && !platform::IsNullDevice(files[kOut].path)) ||
                            StartsWithTaxonCount(formats.layout);
    FormatOptions reading = formats;
    reading.fullNames = formats.fullNames || !phylipKept;
    AlignmentInput in;
    std::string reason;
    if (!in.open(files[kIn].path, reading, reason)) {
        return Refused(status::About(StatusKind::CannotOpen, files[kIn], reason));
    }
    in.useThreads(options.threads);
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
        return Refused(status::About(StatusKind::CannotCreate, files[d.toStandardOutput], reason));
    }
    for (std::size_t i = 0; i < d.results.size(); ++i) {
        if (d.pending[i] && !d.results[i].create(files[kOut + i].path, reason)) {
            return Refused(status::About(StatusKind::CannotCreate, files[kOut + i], reason));
        }
    }
    if (withValueFile && !d.valueFile.create(valueName.path, reason)) {
        return Refused(status::About(StatusKind::CannotCreate, valueName, reason));
    }
    if (withClusters && !d.clustersFile.create(clustersName.path, reason)) {
        return Refused(status::About(StatusKind::CannotCreate, clustersName, reason));
    }
    // The null device keeps nothing: the alignment is not even formatted
    // for it.
    TextWriter& out = platform::IsNullDevice(files[kOut].path) ? d.discarded : d.writer(kOut);
    TextWriter& pdist = d.writer(kPdist);
    auto refused = [&](StatusMessage outcome) {
        ProcessResult result = Refused(std::move(outcome));
        status::WrittenThrough(files, d.results, result);
        if (d.toStandardOutput != 0 && d.standardOutput.delivered()) {
            result.additions.push_back(StatusMessage{d.toStandardOutput == kOut
                                                         ? StatusKind::StandardOutputGotAlignment
                                                         : StatusKind::StandardOutputGotMatrix});
        }
        return result;
    };

    SiteMatrix matrix;
    matrix.useThreads(options.threads);
    // A close-pairs run that keeps no alignment may read its input as the
    // taxa's differences alone, never holding all their sites.
    std::unique_ptr<DifferenceSet> differences;
    const ConversionOutcome converted =
        ReadsDifferences(files[kIn].path, in, settings, options, formats, limit, withValueFile,
                         out.discards())
            ? in.readDifferences(differences, matrix)
            : in.convert(fastaOut ? d.discarded : out,
                         StartsWithTaxonCount(formats.layout) ? pdist : d.discarded, settings.mode,
                         matrix);
    // Bytes of two versions of the file give a matrix of neither, and a
    // file cut short faults or read errors that are not in it.
    if (in.changedWhileRead()) {
        return refused(status::About(StatusKind::InputChanged, files[kIn]));
    }
    if (!in.readError().empty()) {
        return refused(status::About(StatusKind::CannotRead, files[kIn], in.readError()));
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
    Database database;
    const bool against = !formats.against.empty();
    if (against) {
        if (std::optional<StatusMessage> refusal = ReadDatabase(
                files[kIn], matrix, formats, settings.mode, options.threads, database)) {
            return refused(std::move(*refusal));
        }
    }
    const SiteRules& rules = formats.siteRules;
    if (differences != nullptr) {
        const std::size_t sites = differences->sites();
        const std::uint64_t most = limit->mostDifferences(sites);
        const double stretches = static_cast<double>(differences->stretches()) /
                                 static_cast<double>(std::max<std::size_t>(1, differences->taxa()));
        // Standard input could not be looked at ahead: where its taxa turned
        // out too diverse for their differences, or the nearest taxa want
        // every pair, the differences become cells again.
        const bool everyPair = formats.nearest > 0 && most >= sites;
        const bool forced = options.pairSearch == RunOptions::PairSearch::FromDifferences;
        if (everyPair || (!forced && !DifferencesPay(stretches, static_cast<double>(sites),
                                                     static_cast<double>(most)))) {
            FillCells(*differences, matrix);
            differences.reset();
        }
    }
    // The alignment is written as it was read, before the site rules recode
    // its cells for counting.
    if (!writeFailed && fastaOut && !out.discards()) {
        WriteFasta(out, matrix, settings.mode);
    }
    std::string problem;
    const RuledSites ruled =
        differences != nullptr
            ? RuleDifferences(*differences, rules, settings, problem)
            : RuleSites(matrix, rules, formats.deletion, settings, options.threads, problem);
    if (against && formats.deletion == SiteDeletion::Complete) {
        problem =
            "complete deletion takes the sites of one alignment's taxa, not of a database "
            "beside it";
    }
    if (!problem.empty()) {
        return refused(status::About(StatusKind::RulesRefused, files[kIn], problem));
    }
    if (withValueFile && valueFile.begin) {
        if (std::string made = valueFile.begin(TrimmedLabels(matrix)); !made.empty()) {
            return refused(status::About(StatusKind::CannotMake, valueName, made));
        }
    }
    SaturatedPairs saturated;
    std::vector<StatusMessage> pairWarnings;
    if (!writeFailed) {
        // The alignment is complete: it goes to the disk while the pairs
        // are counted.
        if (d.pending[kOut - kOut]) {
            d.results[kOut - kOut].finishBehind();
        }
        TextWriter& stat = d.writer(kStat);
        const bool withStatistics = d.pending[kStat - kOut];
        const std::unique_ptr<MatrixLayoutWriter> layout =
            against ? nullptr : MakeLayoutWriter(formats.layout, matrix, settings, rules);
        if (against) {
            pairWarnings =
                AgainstPass(pdist, withStatistics ? &stat : nullptr, settings, formats.layout,
                            matrix, database, ruled, limit, options.threads, &progress);
        } else if (limit != nullptr) {
            std::optional<TaxonClusters> clusters;
            if (withClusters) {
                clusters.emplace(matrix.rows());
            }
            if (differences != nullptr) {
                ClosePairsOfDifferences(pdist, withStatistics ? &stat : nullptr, settings, matrix,
                                        *differences, options.threads, *limit, &progress, ruled,
                                        clusters ? &*clusters : nullptr, formats.nearest);
            } else {
                ClosePairsPass(
                    pdist, withStatistics ? &stat : nullptr, settings, matrix, options.threads,
                    *limit, &progress, withValueFile ? &valueFile : nullptr, &ruled,
                    clusters ? &*clusters : nullptr, options.pairSearch, formats.nearest);
            }
            if (clusters) {
                std::vector<std::string_view> names;
                names.reserve(matrix.rows());
                for (const std::string& label : matrix.labels) {
                    names.push_back(Trimmed(label));
                }
                d.clustersFile.writer().write(ClustersText(*clusters, names));
            }
        } else {
            // The cells go back to the system as soon as the counters have
            // recoded them: the result files' pages then come from memory the
            // run has just used, which the system hands out faster than
            // memory untouched for a while.
            std::function<void()> recoded;
            if (!layout->readsCells()) {
                recoded = [&matrix] { matrix.releaseCells(); };
            }
            saturated = DistancePass(pdist, stat, settings, matrix, options.threads, *layout,
                                     &progress, &ruled, withValueFile ? &valueFile : nullptr,
                                     kWidestTier, recoded, options.pairSearch);
        }
    }
    if (withValueFile && valueFile.finish && !writeFailed) {
        if (std::string made = WriteValueFile(valueFile, d.valueFile); !made.empty()) {
            return refused(status::About(StatusKind::CannotMake, valueName, made));
        }
    }

    if (d.toStandardOutput != 0 && !d.standardOutput.close(reason)) {
        return refused(status::About(StatusKind::CannotWrite, files[d.toStandardOutput], reason));
    }
    // All files go to the disk at once; the first in order that failed is
    // the one told.
    for (std::size_t i = 0; i < d.results.size(); ++i) {
        if (d.pending[i]) {
            d.results[i].finishBehind();
        }
    }
    if (withValueFile) {
        d.valueFile.finishBehind();
    }
    if (withClusters) {
        d.clustersFile.finishBehind();
    }
    std::vector<PendingFile*> committed;
    std::vector<NamedFile> names;
    for (std::size_t i = 0; i < d.results.size(); ++i) {
        if (!d.pending[i]) {
            continue;
        }
        if (!d.results[i].finish(reason)) {
            return refused(status::About(StatusKind::CannotWrite, files[kOut + i], reason));
        }
        committed.push_back(&d.results[i]);
        names.push_back(files[kOut + i]);
    }
    if (withValueFile) {
        if (!d.valueFile.finish(reason)) {
            return refused(status::About(StatusKind::CannotWrite, valueName, reason));
        }
        committed.push_back(&d.valueFile);
        names.push_back(valueName);
    }
    if (withClusters) {
        if (!d.clustersFile.finish(reason)) {
            return refused(status::About(StatusKind::CannotWrite, clustersName, reason));
        }
        committed.push_back(&d.clustersFile);
        names.push_back(clustersName);
    }
    const CommitOutcome outcome = CommitAll(committed, [&](std::size_t i) {
        if (options.notice) {
            options.notice("Waiting for another run that is writing the " + names[i].role + " " +
                           names[i].shown() + ".");
        }
    });
    if (!outcome.ok) {
        std::vector<StatusFile> set;
        for (const NamedFile& f : names) {
            set.push_back({f.role, f.path});
        }
        ProcessResult failed;
        ReportCommitFailure(set, outcome, failed);
        return failed;
    }
    ProcessResult done{true, StatusMessage{StatusKind::Success}, {}, {}};
    done.warnings = InputWarnings(files[kIn], in, converted, matrix);
    done.warnings.insert(done.warnings.end(), database.warnings.begin(), database.warnings.end());
    done.warnings.insert(done.warnings.end(), pairWarnings.begin(), pairWarnings.end());
    if (saturated.count > 0) {
        status::SaturationWarnings(saturated, matrix, rules.model, done.warnings);
    }
    // Under differences such a pair is written as 0, no NaN to explain.
    if (saturated.uncompared > 0 && settings.value == PairValueKind::Model) {
        // A drop rule that compares bytes leaves out every small letter.
        StatusMessage m{StatusKind::PairsNotCompared};
        m.number = static_cast<long long>(saturated.uncompared);
        m.alternative = ruled.smallLetters && !rules.ignoreCase && rules.model == DistanceModel::P;
        done.warnings.push_back(std::move(m));
    }
    ReportHelperFilesLeft(outcome, done.warnings);
    return done;
}

// True for a run that writes only the close pairs.
bool Limited(const FormatOptions& formats) {
    return !formats.pairLimit.empty() || formats.maxDifferences >= 0;
}

// True for a run that writes only some pairs, in the long layout: those
// within a limit, or each taxon's nearest.
bool CloseOnly(const FormatOptions& formats) { return Limited(formats) || formats.nearest > 0; }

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
    return CloseOnly(formats) ? std::string() : StatisticsFileName(pdistFile);
}

}  // namespace

ProcessResult ProcessRun(const std::string& inFile, const std::string& outFile,
                         const std::string& pdistFile, const ProcessSettings& settings,
                         const RunOptions& options, const FormatOptions& formats) {
    const bool statisticsNamed =
        formats.statistics.kind != StatisticsTarget::Kind::Path || !formats.statistics.path.empty();
    StatusMessage missing =
        status::MissingNames(inFile.empty(), outFile.empty(), pdistFile.empty());
    if (missing.kind != StatusKind::Success) {
        return Refused(std::move(missing));
    }
    if (!statisticsNamed) {
        return Refused(StatusKind::StatisticsNameMissing);
    }
    if (settings.decimalPlaces < 0 || settings.decimalPlaces > kMaxDecimalPlaces) {
        StatusMessage m{StatusKind::DecimalPlacesOutOfRange};
        m.number = settings.decimalPlaces;
        return Refused(std::move(m));
    }
    if (settings.asSimilarity && formats.siteRules.model != DistanceModel::P) {
        StatusMessage m{StatusKind::SimilarityOfModel};
        m.model = ModelName(formats.siteRules.model);
        return Refused(std::move(m));
    }
    const std::array<NamedFile, 4> files = {
        NamedFile{"infile", inFile},
        NamedFile{"outfile", outFile},
        NamedFile{"p-distances file", pdistFile},
        NamedFile{"statistics file", StatisticsPath(pdistFile, formats)},
    };
    PairLimit limit;
    if (Limited(formats) && formats.layout != MatrixLayout::Long) {
        return Refused(StatusKind::LimitNeedsLongLayout);
    }
    if (formats.nearest > 0 && formats.layout != MatrixLayout::Long) {
        return Refused(StatusKind::NearestNeedsLongLayout);
    }
    limit.useModel(formats.siteRules.model, settings.gamma);
    if (formats.maxDifferences >= 0) {
        limit.limitDifferences(static_cast<std::uint64_t>(formats.maxDifferences));
    }
    if (!formats.pairLimit.empty()) {
        std::string problem;
        if (!limit.parse(formats.pairLimit, settings, problem)) {
            StatusMessage m{StatusKind::BadLimit};
            m.value = formats.pairLimit;
            m.reason = problem;
            return Refused(std::move(m));
        }
    }
    const NamedFile clustersName{"clusters file", formats.clustersFile};
    if (!clustersName.path.empty()) {
        if (!Limited(formats)) {
            return Refused(StatusKind::ClustersNeedLimit);
        }
        if (clustersName.path == kStandardStream) {
            return Refused(StatusKind::ClustersOnStandardOutput);
        }
    }
    const NamedFile valueName{formats.valueFile.role, formats.valueFile.path};
    const NamedFile databaseName{kDatabaseRole, formats.against};
    if (!databaseName.path.empty()) {
        if (std::optional<StatusMessage> refusal = AgainstOptionsRefusal(formats)) {
            return Refused(std::move(*refusal));
        }
        // Standard input can be read once, by one of the two.
        if (databaseName.path == kStandardStream && inFile == kStandardStream) {
            StatusMessage m = status::About(StatusKind::SameFile, databaseName);
            m.other = {files[kIn].role, files[kIn].path};
            return Refused(std::move(m));
        }
    }
    if (pdistFile == kStandardStream && outFile == kStandardStream) {
        return Refused(StatusKind::NoStandardMatrix);
    }
    if (formats.statistics.kind == StatisticsTarget::Kind::BesideMatrix && !CloseOnly(formats) &&
        (pdistFile == kStandardStream || platform::IsDevice(pdistFile))) {
        StatusMessage m = status::About(StatusKind::NoStatisticsBeside, files[kPdist]);
        m.alternative = pdistFile != kStandardStream;
        return Refused(std::move(m));
    }
    if (files[kStat].path == kStandardStream) {
        return Refused(StatusKind::StatisticsOnStandardOutput);
    }
    // Standard input and output are no files of the set; a shell has already
    // opened whatever they stand for.
    std::vector<NamedFile> named;
    for (const NamedFile& f : files) {
        if (f.path != kStandardStream && !f.path.empty()) {
            named.push_back(f);
        }
    }
    for (const NamedFile* extra : {&valueName, &clustersName}) {
        if (!extra->path.empty()) {
            named.push_back(*extra);
        }
    }
    if (!databaseName.path.empty() && databaseName.path != kStandardStream) {
        named.push_back(databaseName);
    }
    std::size_t a = 0;
    std::size_t b = 0;
    if (FindSameFile(named, a, b)) {
        StatusMessage m = status::About(StatusKind::SameFile, named[b]);
        m.other = {named[a].role, named[a].path};
        return Refused(std::move(m));
    }
    if (outFile == kStandardStream) {
        // A shell opened standard output onto a file before the run: written
        // there, the alignment would be lost to the replaced file or mixed
        // with the file being read.
        const platform::FileIdentity out = StandardStreamIdentity(1);
        for (const NamedFile* name :
             {&files[kIn], &files[kPdist], &files[kStat], &clustersName, &databaseName}) {
            const platform::FileIdentity f = name->path == kStandardStream
                                                 ? StandardStreamIdentity(0)
                                                 : platform::IdentityOf(name->path);
            if (out.exists && f.exists && out.volume == f.volume && out.index == f.index) {
                return Refused(status::About(StatusKind::StandardOutputIsFile, *name));
            }
        }
    }
    if (!formats.force && outFile != kStandardStream) {
        const StoredAlignment stored = StoredAlignmentAt(outFile);
        const bool fastaOut = formats.outFormat == AlignmentFormat::Fasta;
        if ((stored == StoredAlignment::Fasta && !fastaOut) ||
            (stored == StoredAlignment::Phylip && fastaOut)) {
            StatusMessage m = status::About(StatusKind::OutfileHoldsOtherFormat, files[kOut]);
            m.alternative = fastaOut;
            return Refused(std::move(m));
        }
    }
    try {
        return Run(files, valueName, clustersName, settings, options, formats,
                   CloseOnly(formats) ? &limit : nullptr);
    } catch (const NotEnoughMemory& e) {
        return Refused(status::NotEnoughRoom(files[kIn], e));
    } catch (const std::bad_alloc&) {
        return Refused(status::About(StatusKind::OutOfMemory, files[kIn]));
    } catch (const std::length_error&) {
        return Refused(status::About(StatusKind::OutOfMemory, files[kIn]));
    } catch (const std::system_error& e) {
        // Threads are optional everywhere; this is the last line of defence.
        return Refused(status::SystemRefused(e));
    }
}

ProcessResult CheckInput(const std::string& inFile, const ProcessSettings& settings,
                         const FormatOptions& formats) {
    if (inFile.empty()) {
        return Refused(StatusKind::InfileMissing);
    }
    const NamedFile in{"infile", inFile};
    try {
        AlignmentInput input;
        std::string reason;
        if (!input.open(inFile, formats, reason)) {
            return Refused(status::About(StatusKind::CannotOpen, in, reason));
        }
        TextWriter discarded;
        SiteMatrix matrix;
        const ConversionOutcome converted =
            input.convert(discarded, discarded, settings.mode, matrix);
        if (input.changedWhileRead()) {
            return Refused(status::About(StatusKind::InputChanged, in));
        }
        if (!input.readError().empty()) {
            return Refused(status::About(StatusKind::CannotRead, in, input.readError()));
        }
        if (!converted.ok) {
            return Refused(status::BadInput(in, converted.line, converted.problem));
        }
        if (formats.strict && SiteCountDiffers(converted, input.fasta())) {
            return Refused(status::BadInput(in, converted.headerLine, SiteCountProblem(converted)));
        }
        const std::string problem =
            IsDefault(formats.siteRules)
                ? std::string()
                : SiteRulesProblem(formats.siteRules, settings, ReadsAsProtein(matrix, 0));
        if (!problem.empty()) {
            return Refused(status::About(StatusKind::RulesRefused, in, problem));
        }
        ProcessResult done{true, StatusMessage{StatusKind::Checked}, {}, {}};
        done.warnings = InputWarnings(in, input, converted, matrix);
        return done;
    } catch (const NotEnoughMemory& e) {
        return Refused(status::NotEnoughRoom(in, e));
    } catch (const std::bad_alloc&) {
        return Refused(status::About(StatusKind::OutOfMemory, in));
    } catch (const std::length_error&) {
        return Refused(status::About(StatusKind::OutOfMemory, in));
    } catch (const std::system_error& e) {
        return Refused(status::SystemRefused(e));
    }
}

}  // namespace tavlo
