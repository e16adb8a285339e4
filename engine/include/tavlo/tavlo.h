// Tavlo engine: the Process command for PHYLIP interleaved alignments.
//
// The engine needs nothing but the C++ standard library. One call does the
// whole job: ProcessRun() checks the three file names, converts the input
// alignment between its normal and point form, and writes the lower-triangular
// p-distance matrix and its statistics file (the matrix name + "_stat.txt").
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tavlo {

// The direction of the conversion into OUT. In the point form every
// character of taxa 2 to N that equals the first taxon's character at the
// same place is a dot.
enum class ConversionMode : int {
    PointToNormal = 0,  // dots in IN become the first taxon's characters
    NormalToPoint = 1,  // characters equal to the first taxon's become dots
};

// How the p-distance is held before it is written. Single keeps the value
// that stored matrix files have (1 in 3 is 0.3333333433 at 10 decimals);
// Double is diffs / compared as a double, for readers that want it whole. A
// corrected distance (jc69, k2p) is computed and written in double precision
// either way.
enum class ValuePrecision : int {
    Single = 0,
    Double = 1,
};

// What the matrix file holds for a pair: its value under the model, in the
// form and decimals of the settings, or the whole number of its differences
// under the site rules, in every layout, which takes none of them (a pair
// without compared sites has 0, a taxon against itself 0).
enum class PairValueKind : int {
    Model = 0,
    Differences = 1,
};

struct ProcessSettings {
    ConversionMode mode = ConversionMode::PointToNormal;
    bool asPercent = false;     // values as percentages instead of proportions
    bool asSimilarity = false;  // similarities (1 - p) instead of distances
    int decimalPlaces = 4;      // accepted range 0 to kMaxDecimalPlaces
    ValuePrecision precision = ValuePrecision::Single;  // of the p-distance
    // When above 0, the shape alpha of gamma-distributed rates across sites
    // for jc69 and k2p (Jin and Nei's corrections); the p-distance has none.
    double gamma = 0.0;
    PairValueKind value = PairValueKind::Model;
};

// More decimals would make one written value longer than 512 characters.
inline constexpr int kMaxDecimalPlaces = 507;
// With this many digits a pair limit, times 100 for percentages, is an exact
// fraction of 64-bit numbers.
inline constexpr int kMostLimitDigits = 17;

// Options that change how fast a run goes, never what it writes.
struct RunOptions {
    unsigned threads = 0;  // 0: all cores
    // When set, the run tells it the share done now and then, as a percentage
    // that only grows, on the thread that runs ProcessRun.
    std::function<void(int percent)> progress = nullptr;
    // When set, the run tells it a line to show the user while it waits, such as
    // "Waiting for another run that is writing the outfile o.phy." when a
    // run onto the same names has held them for a second; called on the
    // thread that runs ProcessRun.
    std::function<void(const std::string& text)> notice = nullptr;
    // How a run finds and counts its pairs: as the alignment's measured
    // diversity says, by counting every pair over the sites, or from each
    // taxon's differences from the first (with a pair limit, most pairs are
    // then never compared). The files are the same every way.
    enum class PairSearch { Measured, CountEvery, FromDifferences };
    PairSearch pairSearch = PairSearch::Measured;
};

// The layout of the distance matrix file; the statistics file is the same in
// every layout, and a pair without compared sites is "NaN" in all of them.
enum class MatrixLayout {
    Phylip,  // the lower triangle, as PHYLIP's programs write it
    Square,  // the full PHYLIP square matrix, diagonal included
    Tsv,     // square, a header row of names and the names in the first column
    Csv,     // the same, comma-separated
    Long,    // one tab-separated line for each pair, in the lower triangle's order
};

// Which sites a pair of taxa leaves out of its comparison.
enum class SiteDrop {
    BothGaps,   // sites where both taxa have '-' (the default)
    AnyGap,     // sites where either taxon has '-'
    NonAcgt,    // sites where either taxon has anything but A, C, G, T or U;
                // refused for protein
    Ambiguous,  // sites where either taxon has B, J, Z, X, '?', '*' (and N
                // unless the alignment is protein), and common gaps
    None,       // no site: common gaps count as compared sites alike
};

// The value written for each pair.
enum class DistanceModel {
    P,     // the proportion of compared sites that differ (the default)
    Jc69,  // Jukes and Cantor: -3/4 ln(1 - 4/3 p); NaN from p = 0.75 on
    K2p,   // Kimura's two parameters, from the transitions (A-G, C-T/U) and
           // the other differences, the transversions; NaN where a logarithm's
           // argument is not positive
};

// How sites are compared. The defaults compare every byte exactly and leave
// out common gaps only, as the dialog does. An alignment reads as protein
// when a cell holds a letter that no nucleotide code uses: E, F, I, J, L, O,
// P, Q or Z, in either case. A run refuses NonAcgt, Jc69 and K2p for
// protein, and similarities (asSimilarity) under Jc69 and K2p, whose
// corrected distances have none; a pair beyond a model's saturation is NaN in
// the matrix, and the run's warnings name it.
struct SiteRules {
    bool ignoreCase = false;  // letters compared without case (before the drop rule)
    SiteDrop drop = SiteDrop::BothGaps;
    DistanceModel model = DistanceModel::P;
};

// Whether a pair leaves out only the sites that the drop rule takes out of
// that pair, or every site that the rule takes out of any pair of the
// alignment, so that all pairs compare the same sites.
enum class SiteDeletion { Pairwise, Complete };

// What the site rules compare, in the words of the statistics file's first
// line: "common gaps removed", "...; case ignored".
std::string SiteRulesText(const SiteRules& rules);

// A further result file made from the finished values, such as a picture of
// the matrix. The engine creates it with the other result files, hands it
// every value and commits it with them, all or none; what it holds is up to
// the caller.
struct ValueFile {
    std::string path;                   // empty: no such file
    std::string role = "heatmap file";  // how the status texts name it
    // The run hands this the trimmed taxon names before any value; a reason
    // it returns refuses the run, with no file changed.
    std::function<std::string(const std::vector<std::string>& names)> begin = nullptr;
    // The values of row e against taxa 0 to e - 1, in the value form of the
    // settings, NaN for a pair without compared sites. Rows 1 to N - 1 come in
    // order, on the thread that runs ProcessRun.
    std::function<void(std::size_t e, const double* values)> row = nullptr;
    // Writes the whole file through `write`, which returns false once a write
    // has failed; a reason returned fails the run, with no file changed.
    std::function<std::string(const std::function<bool(const char*, std::size_t)>& write)> finish =
        nullptr;
};

// The format of the converted alignment that OUT receives.
enum class AlignmentFormat {
    Phylip,  // PHYLIP interleaved, names in 10 characters (the default)
    Fasta,   // FASTA with whole names, 60 sites a line
};

// Where the statistics file goes: beside the matrix file (its name +
// "_stat.txt"), to a path of its own, or nowhere. A matrix on standard
// output, a FIFO or a device has no folder beside it, so such a run needs
// one of the other two.
struct StatisticsTarget {
    enum class Kind { BesideMatrix, Path, None };
    Kind kind = Kind::BesideMatrix;
    std::string path;
};

// How a run reads its input and lays out its files. The input's format comes
// from its content: gzip by its magic bytes, FASTA when its first non-blank
// character is '>', PHYLIP interleaved otherwise. The defaults write every
// file of a PHYLIP input as they always were.
struct FormatOptions {
    // PHYLIP whose first-block names end at the first blank and may be longer
    // than 10 characters.
    bool relaxed = false;
    // Names longer than 10 characters written whole, padded to the longest
    // name plus one space, in all three files; by default they are cut to 10
    // characters where a PHYLIP file is written (OUT in PHYLIP that is not
    // the null device, or the phylip and square layouts), and a run whose
    // cut names clash is refused. The tsv, csv and long layouts and FASTA
    // always take whole names.
    bool fullNames = false;
    MatrixLayout layout = MatrixLayout::Phylip;
    // Under K2p the long layout gains the columns transitions and
    // transversions; the statistics file's first line names the drop rule.
    SiteRules siteRules = {};
    // Complete deletion leaves the sites that any pair drops out of every
    // pair; refused with `against`.
    SiteDeletion deletion = SiteDeletion::Pairwise;
    // When not empty, a decimal number such as "0.01" in the value form of
    // the settings: only the pairs whose value is at most it (at least it,
    // for similarities), compared exactly before rounding, are written, in
    // the Long layout, which it needs. The p-distance is compared as the
    // exact fraction diffs / compared under either precision, so that both
    // keep the same pairs, and a corrected distance as its double. The
    // statistics file is then written only where `statistics` names a path,
    // and lists the same pairs. It holds at most kMostLimitDigits digits, not
    // counting leading zeros before the point or trailing zeros after it.
    std::string pairLimit;
    // When not negative, only the pairs with at most this many differences
    // (under the site rules) are written, as for `pairLimit`, and with it
    // only the pairs within both. A pair without compared sites never is.
    long long maxDifferences = -1;  // -1: none
    // When not empty, the single-linkage clusters of the taxa go to this
    // file, written and committed with the other files, all or none: two taxa
    // are linked when their pair is kept, so a run needs pairLimit or
    // maxDifferences for it, and it cannot be "-". The file holds the header
    // "taxon\tcluster\tsize", then a line for each taxon in the input's order:
    // its trimmed name, its cluster's number and size. Clusters are numbered
    // from 1 by size, the largest first, clusters of one size in the order of
    // their first taxon; a taxon without a kept pair is a cluster of size 1.
    std::string clustersFile;
    // When above 0, only the `nearest` nearest taxa of each taxon are
    // written, in the Long layout, which it needs, among the pairs kept by
    // pairLimit and maxDifferences, or among all pairs without them; with a
    // limit a taxon may have fewer. Nearness is the pair's value under the
    // model: the p-distance compared exactly, a corrected distance as its
    // double, and with asSimilarity the most similar nearest; a pair without
    // compared sites or NaN is nobody's neighbour. Every taxon tied with the
    // last is a neighbour too. A line is written for each taxon and
    // neighbour, as the Long layout writes a pair, with taxon1 the taxon and
    // taxon2 the neighbour: the taxa in the input's order, each one's
    // neighbours nearest first, ties in the input's order, so a pair of
    // mutual neighbours has two lines. The statistics file is written only
    // where `statistics` names a path, and lists the same lines. The clusters
    // still link every kept pair, and still need a limit.
    std::size_t nearest = 0;  // 0: none
    ValueFile valueFile;
    // A PHYLIP header whose site count differs from the sites read refuses
    // the run; by default the run goes on with a warning.
    bool strict = false;
    // An existing outfile that holds an alignment in the other format than
    // the one written (FASTA to be replaced by PHYLIP, or the other way
    // round) is replaced; by default the run is refused, as the names were
    // likely given in the wrong order.
    bool force = false;
    AlignmentFormat outFormat = AlignmentFormat::Phylip;
    StatisticsTarget statistics;
    // When not empty, a database file: an alignment of the same sites, in
    // any format that IN may have, read as IN is ("-": standard input, when
    // IN is not), and never written. Only the pairs of an IN taxon and a
    // database taxon are counted, each as a run over both alignments
    // together would count it, the database's point form resolved by its
    // own first taxon. The matrix file holds them in the Tsv or Csv layout
    // as a table, one row for each IN taxon and a column for each database
    // taxon (the header row: an empty cell, then the database's names), or
    // in the Long layout a line for each pair, the IN taxon first, in IN's
    // order and then the database's; with a limit only the pairs within it.
    // The statistics file, where written, lists the same pairs, a line of
    // both names and "differences/compared" each. OUT is IN converted as in
    // any run. Refused: the Phylip and Square layouts, a value file and a
    // clusters file (each for one set of taxa), a database that is one file
    // with IN or a result, of another site count than IN, that reads as
    // protein where IN does not (or the other way round), or that holds a
    // taxon name that IN holds too.
    std::string against;
};

// What a run's outcome, an addition to it or one of its warnings says. Each
// kind has its texts in the table of status messages
// (res/status_messages.json), which tavlo/status_text.h words for each front
// end.
enum class StatusKind {
    // Outcomes of a run that did its work.
    Success,               // "Processing...\nNo error. Processed succesfully."
    Checked,               // CheckInput found no fault
    NoInterruptedRun,      // RecoverRun found nothing to mend
    InterruptedRunMended,  // RecoverRun made a set whole again
    // Refusals before any file is opened.
    InfileMissing,
    OutfileMissing,
    InfileAndOutfileMissing,
    PdistMissing,
    InfileAndPdistMissing,
    OutfileAndPdistMissing,
    AllNamesMissing,
    StatisticsNameMissing,       // StatisticsTarget::Path with no path
    StatisticsOnStandardOutput,  // the statistics file "-"
    ClustersOnStandardOutput,    // the clusters file "-"
    ClustersNeedLimit,           // a clusters file with neither limit
    DecimalPlacesOutOfRange,     // number: the decimal places given
    SimilarityOfModel,           // model: the corrected distance asked for
    LimitNeedsLongLayout,
    NearestNeedsLongLayout,   // FormatOptions::nearest with another layout
    BadLimit,                 // value: the limit given; reason: what it must be
    NoStandardMatrix,         // OUT and PDIST both "-"
    NoStatisticsBeside,       // file: PDIST; alternative: a FIFO or device, not "-"
    SameFile,                 // file and other: two names of one file
    StandardOutputIsFile,     // file: the name that standard output also is
    OutfileHoldsOtherFormat,  // alternative: OUT holds PHYLIP, not FASTA
    AgainstLayout,            // alternative: the square layout, not phylip
    AgainstMakesNoFile,       // file: the value or clusters file asked for
    // Refusals and failures with the files open.
    CannotOpen,         // file, reason
    CannotCreate,       // file, reason
    CannotRead,         // file, reason
    InputChanged,       // file: an input written, cut short or replaced while read
    CannotWrite,        // file, reason
    CannotMake,         // file: a value file; reason: what it said
    BadInput,           // file, line, reason: the fault found there
    RulesRefused,       // file, reason: why the input cannot take the site rules
    NotEnoughRoom,      // file; number: bytes needed; otherNumber: bytes available;
                        // alternative: `line` holds the line being read
    OutOfMemory,        // file
    SystemRefused,      // reason: the resource the system refused
    CannotReplace,      // file: the one that could not take its place; reason
    NotFlushed,         // reason: why the folder could not be flushed
    CannotRecover,      // file: PDIST; reason
    CannotWriteRecord,  // file: the record of the set; reason
    RecordUnusable,     // file: an interrupted run's record; reason
    DatabaseSiteCount,  // file: the database; other: IN; number, otherNumber: their sites
    DatabaseAlphabet,   // file: the database; other: IN; alternative: IN reads as protein
    NameInBoth,         // file: the database; other: IN; taxon; number: the database's
                        // taxon, from 1; alternative: `line` holds its line
    // Additions, which follow the outcome's text in the order given.
    WrittenThrough,              // file: a FIFO or device that got part of its result
    StandardOutputGotAlignment,  // standard output got part of the alignment
    StandardOutputGotMatrix,     // standard output got part of the matrix
    NothingChanged,
    OnlyTheseReplaced,       // files: those that hold new results all the same
    EarlierFileKept,         // file; other.path: where its earlier file is kept
    FileMissingEarlierKept,  // file; other.path: where its earlier file is kept
    HelperFilesLeft,         // files: helper files that could not be removed
    // Warnings, one a line.
    SiteCountDiffers,    // file; number: sites in the header; otherNumber: read;
                         // alternative: every name filled its 10 characters
    DuplicateName,       // file; number and otherNumber: the taxa; taxon: the name
    SaturatedPair,       // taxon and otherTaxon; model
    MoreSaturatedPairs,  // number: the pairs not named; model
    PairsNotCompared,    // number: pairs without a compared site; alternative: the input
                         // holds small letters that the rules left out
    HelperFileLeft,      // file: the helper file that could not be removed
    KeptInDoubt,         // file: kept as it may not be the interrupted run's own
};

// One file as a message names it.
struct StatusFile {
    std::string role;  // "infile", "outfile", "p-distances file", ...; may be empty
    std::string path;  // as given
};

// One message as data: its kind and what it names. The comments of
// StatusKind say which fields each kind fills.
struct StatusMessage {
    StatusKind kind = StatusKind::Success;
    StatusFile file = {};
    StatusFile other = {};
    std::vector<StatusFile> files = {};
    std::size_t line = 0;    // a line of the input, from 1
    std::string taxon = {};  // a taxon's name
    std::string otherTaxon = {};
    std::string reason = {};  // the system's reason, or the fault found
    std::string value = {};   // a value given by the caller
    std::string model = {};   // a distance model's name: "jc69", "k2p"
    long long number = 0;
    long long otherNumber = 0;
    bool alternative = false;  // the second wording of the kind, as StatusKind says
};

// The outcome of one Process run, as data; tavlo/status_text.h gives its
// texts.
struct ProcessResult {
    bool ok = false;  // the run did its work
    StatusMessage outcome = {};
    std::vector<StatusMessage> additions = {};
    // Warnings of a run that went on: a PHYLIP header whose site count
    // differs from the sites read, two taxa with one name, a pair beyond the
    // saturation of the distance model, a helper file left behind.
    std::vector<StatusMessage> warnings = {};
};

// Runs the Process command. A refused or failed run leaves every existing file
// as it was and creates none. IN "-" reads standard input; OUT "-" writes the
// converted alignment to standard output as the run goes, PDIST "-" the
// matrix (one of the two at most).
//
// Side effects beyond the named files: the results are written under hidden
// helper names beside them (".NAME.tavlo-...") and put in place together at
// the end; a run onto the same names in another process waits for this one.
// An OUT or PDIST that is a FIFO or a device is written as the run goes, so
// the run blocks until a reader takes what it writes, and a run killed part
// way leaves helper files, which RecoverRun or the next run onto the names
// removes (CleanUpOnFatalSignals removes them at once). A run changes no
// signal action of the process unless CleanUpOnFatalSignals was called.
ProcessResult ProcessRun(const std::string& inFile, const std::string& outFile,
                         const std::string& pdistFile, const ProcessSettings& settings,
                         const RunOptions& options = {}, const FormatOptions& formats = {});

// Finishes or undoes the replacing of OUT, PDIST, the statistics file and
// `otherFiles` (a heatmap, a clusters file) by a run that ended part way
// (killed, or the power failed), and removes the helper files it left; a
// later run onto any one of the names of that set does the same before it
// starts replacing. A record that cannot be acted on is refused
// (RecordUnusable), never passed over.
ProcessResult RecoverRun(const std::string& outFile, const std::string& pdistFile,
                         const StatisticsTarget& statistics = {},
                         const std::vector<std::string>& otherFiles = {});

// Reads and checks the input as a run would and writes nothing: on success the
// outcome is Checked, on refusal the run's.
ProcessResult CheckInput(const std::string& inFile, const ProcessSettings& settings,
                         const FormatOptions& formats = {});

// The statistics file's name for a matrix file's name.
std::string StatisticsFileName(const std::string& pdistFile);

// Asks every later run of this process to remove its helper files when a
// signal ends the process, which a program that runs Process for a user
// wants; a library that shares the process with other code may leave it out.
// On POSIX systems, from then on and while a run has results pending, SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGPIPE and SIGALRM, where their action is the
// default, are caught: the helper files are removed and the signal raised
// again with its default action, held back while a set of results is being
// put in place so that the set is whole. SIGXFSZ is then ignored, so that a
// write past the file size limit fails the run with "File too large" instead
// of ending the process. The earlier actions are restored whenever no run has
// results pending. On Windows the console's Ctrl+C, Ctrl+Break and close
// events remove the helper files from then on, for the life of the process.
void CleanUpOnFatalSignals();

}  // namespace tavlo
