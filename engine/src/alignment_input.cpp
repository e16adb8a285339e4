/*
 * Tells the format of an input from its first non-blank character, then has parallel readers fill
 * a SiteMatrix or a DifferenceSet from it. open() must succeed first, since it sets up the one
 * reader_ that convert() and readDifferences() both read from. After reading, both compare the
 * file with the snapshot taken at the opening. FASTA taxa are named only once all records are in.
 * The free functions at the end work on a finished outcome or matrix and word the warnings.
 */
#include "alignment_input.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/taxon_names.h"
#include "convert/parallel_fasta.h"
#include "convert/parallel_interleaved.h"
#include "input/input_source.h"
#include "platform/read_at.h"
#include "sparse/difference_reading.h"

namespace tavlo {

namespace {

// The labels and whole names of the taxa read from FASTA input; false, with
// the outcome refused, when two labels would be the same.
bool NameTaxa(std::vector<NamedTaxon>& taxa, bool fullNames, SiteMatrix& matrix,
              std::vector<std::size_t>& lines, ConversionOutcome& outcome) {
    // The width is worked out over the whole set of taxa, so no label can be made before the last
    // record is read. The callers come here only with an outcome that is ok, hence the flag must
    // be cleared on a refusal.
    if (!MakeLabels(taxa, LabelWidth(taxa, fullNames), matrix.labels, outcome)) {
        outcome.ok = false;
        return false;
    }
    matrix.names.reserve(taxa.size());
    lines.clear();
    lines.reserve(taxa.size());
    for (NamedTaxon& t : taxa) {
        // Names are appended, so `matrix.names` must come in empty. They are moved out of `taxa`,
        // whose size alone is still of use to the caller afterwards.
        matrix.names.push_back(std::move(t.name));
        lines.push_back(t.line);
    }
    return true;
}

}  // namespace

bool AlignmentInput::open(const std::string& path, const FormatOptions& formats,
                          std::string& error) {
    formats_ = formats;
    OpenedInput opened = OpenInput(path, error);
    if (opened.source == nullptr) {
        return false;
    }
    likelyBytes_ = opened.likelyBytes;
    watched_ = opened.watched;
    opened_ = opened.opened;
    path_ = path == kStandardStream ? std::string() : path;
    changed_ = false;
    fasta_ = PeekFirstNonBlank(opened.source) == '>';
    // Relaxed input gets no plain_, even from a plain file: its first block reaches the reader
    // through a relay, so offsets in what the reader sees need not be offsets in the file.
    if (!fasta_ && formats.relaxed) {
        relaxed_ = RelayFirstBlock(opened.source, formats.fullNames);
    } else if (opened.file != nullptr) {
        // The reader then sees the file's own bytes from its start.
        plain_ = std::make_unique<PlainFile>(opened.file, opened.sizeHint);
    }
    // The source is given away last, because the peek and the relay above still work on it.
    reader_.openSource(std::move(opened.source), opened.sizeHint);
    return true;
}

ConversionOutcome AlignmentInput::convert(TextWriter& out, TextWriter& matrixFile,
                                          ConversionMode mode, SiteMatrix& matrix) {
    if (!fasta_) {
        // A first block refused during open() is reported only here, as open() returns false just
        // for input that cannot be opened. Only the Refusal part of the outcome is filled.
        if (!relaxed_.ok) {
            checkUnchanged();
            ConversionOutcome refused;
            static_cast<Refusal&>(refused) = relaxed_;
            return refused;
        }
        ConversionOutcome outcome =
            ParallelConversionPass(reader_, plain_.get(), out, matrixFile, mode, matrix,
                                   relaxed_.nameWidth, parallel_, atError_, told_);
        checkUnchanged();
        // The names from the relayed first block are taken only when there is exactly one for each
        // row read.
        if (outcome.ok && relaxed_.names.size() == matrix.rows()) {
            matrix.names = relaxed_.names;
        }
        return outcome;
    }
    std::vector<NamedTaxon> taxa;
    ConversionOutcome outcome = ParallelReadFasta(reader_, plain_.get(), mode, likelyBytes_, matrix,
                                                  taxa, parallel_, atError_, told_);
    // Done before the outcome is looked at, so that changedWhileRead() also holds for a refused
    // input.
    checkUnchanged();
    if (!outcome.ok || !NameTaxa(taxa, formats_.fullNames, matrix, nameLines_, outcome)) {
        return outcome;
    }
    // The FASTA reader is not given the matrix file, so the count line is written here, and only
    // after the names are accepted.
    matrixFile.write(std::to_string(matrix.rows()));
    matrixFile.lineEnd();
    if (!out.discards()) {
        WriteInterleavedOnThreads(out, matrix, mode, parallel_.threads);
    }
    return outcome;
}

ConversionOutcome AlignmentInput::readDifferences(std::unique_ptr<DifferenceSet>& set,
                                                  SiteMatrix& names) {
    set.reset();
    if (!fasta_) {
        ConversionOutcome refused;
        refused.problem = "expected FASTA input, whose differences alone can be read";
        return refused;
    }
    // Clears what an earlier use may have left, so that a refusal leaves no old counts or names;
    // the real counts are set at the end.
    names.holdNoCells(0, 0);
    names.labels.clear();
    names.names.clear();
    std::vector<NamedTaxon> taxa;
    ConversionOutcome outcome =
        ReadFastaDifferences(reader_, plain_.get(), set, taxa, parallel_, atError_, told_);
    checkUnchanged();
    if (!outcome.ok || !NameTaxa(taxa, formats_.fullNames, names, nameLines_, outcome)) {
        // Equal labels are found only after the set has been filled, so it is dropped here to keep
        // it null on every refusal.
        set.reset();
        return outcome;
    }
    names.holdNoCells(taxa.size(), outcome.siteCount);
    return outcome;
}

void AlignmentInput::checkUnchanged() {
    if (watched_ == nullptr) {
        return;
    }
    // The descriptor tells of writes to the file that is being read; the name
    // of another file renamed into its place.
    changed_ = platform::SnapshotOf(watched_) != opened_ ||
               (!path_.empty() && platform::SnapshotAt(path_) != opened_);
}

std::size_t AlignmentInput::PlainFile::readAt(std::size_t offset, char* to, std::size_t n,
                                              std::string& error) const {
    return platform::ReadAt(file_, offset, to, n, error);
}

bool SiteCountDiffers(const ConversionOutcome& outcome, bool fasta) {
    // A refused outcome never counts as differing, so no warning is added to a refusal.
    return !fasta && outcome.ok && outcome.headerSites != static_cast<long long>(outcome.siteCount);
}

void AddSiteCountWarning(const std::string& path, const ConversionOutcome& outcome, bool fasta,
                         bool relaxed, const SiteMatrix& matrix,
                         std::vector<StatusMessage>& warnings) {
    if (!SiteCountDiffers(outcome, fasta)) {
        return;
    }
    StatusMessage m{StatusKind::SiteCountDiffers};
    m.file = {"infile", path};
    m.number = outcome.headerSites;
    m.otherNumber = static_cast<long long>(outcome.siteCount);
    // One label ending in a blank, or of another length, is enough to make this false. The test
    // for an empty list is needed because all_of is true of no labels.
    m.alternative =
        !relaxed && !matrix.labels.empty() &&
        std::all_of(matrix.labels.begin(), matrix.labels.end(), [](const std::string& label) {
            return label.size() == kPhylipNameWidth && label.back() != ' ';
        });
    warnings.push_back(std::move(m));
}

std::string SiteCountProblem(const ConversionOutcome& outcome) {
    return "expected " + std::to_string(outcome.headerSites) +
           " sites as the header gives, found " + std::to_string(outcome.siteCount) +
           " (--strict refuses any difference)";
}

void AddDuplicateNameWarning(const std::string& path, const SiteMatrix& matrix,
                             std::vector<StatusMessage>& warnings) {
    std::unordered_map<std::string_view, std::size_t> seen;
    seen.reserve(matrix.rows());
    for (std::size_t t = 0; t < matrix.rows(); ++t) {
        // emplace keeps the earlier entry when the name is there already. With names B, C, C the
        // insertion fails at t = 2 and `at->second` is 1, so the warning names taxa 2 and 3. Only
        // the first repeat is reported.
        const auto [at, added] = seen.emplace(matrix.name(t), t);
        if (!added) {
            StatusMessage m{StatusKind::DuplicateName};
            m.file = {"infile", path};
            m.number = static_cast<long long>(at->second) + 1;
            m.otherNumber = static_cast<long long>(t) + 1;
            m.taxon = std::string(matrix.name(t));
            warnings.push_back(std::move(m));
            return;
        }
    }
}

}  // namespace tavlo
