// The input alignment of a run, in whichever format its content shows: FASTA
// when its first non-blank character is '>', PHYLIP interleaved otherwise
// (relaxed PHYLIP when asked for); gzip is inflated as it is read. Each format
// has a reader of its own; all of them fill the same SiteMatrix and write the
// converted alignment and the matrix file's first line.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/site_matrix.h"
#include "base/text_writer.h"
#include "convert/conversion_pass.h"
#include "convert/parallel_conversion.h"
#include "input/line_reader.h"
#include "input/relaxed_phylip.h"
#include "platform/input_file.h"
#include "sparse/difference_set.h"
#include "tavlo/tavlo.h"

namespace tavlo {

class AlignmentInput {
public:
    // Opens `path` ("-": standard input) and tells its format. Returns false
    // with the system's reason when it cannot be opened.
    bool open(const std::string& path, const FormatOptions& formats, std::string& error);

    // Reads the whole input: writes the converted alignment to `out` and the
    // taxon count line to `matrixFile`, and fills `matrix` with its labels.
    ConversionOutcome convert(TextWriter& out, TextWriter& matrixFile, ConversionMode mode,
                              SiteMatrix& matrix);

    // Reads the whole input, which must be FASTA (fasta()), as differences
    // from its first record, never holding more than a few rows of cells:
    // `set` takes every record in normal form (a '.' takes the first
    // record's site at its place), the first as its reference and taxon 0,
    // and `names` the labels, names, rows() and siteCount() that convert()
    // would give it, but no cells. The outcome, refusals included, is
    // convert()'s in PointToNormal; `set` is null unless it is ok. PHYLIP
    // input is not read: the outcome then says so, at line 0.
    ConversionOutcome readDifferences(std::unique_ptr<DifferenceSet>& set, SiteMatrix& names);

    // True when the opened input is FASTA, known once open() returns.
    [[nodiscard]] bool fasta() const { return fasta_; }
    [[nodiscard]] bool relaxed() const { return formats_.relaxed; }
    // The line of taxon `t`'s name in the input, from 1, or 0 where the
    // reader does not keep it (PHYLIP).
    [[nodiscard]] std::size_t nameLine(std::size_t t) const {
        return t < nameLines_.size() ? nameLines_[t] : 0;
    }
    // The bytes the input will likely give, or 0 when not known.
    [[nodiscard]] std::size_t likelyBytes() const { return likelyBytes_; }
    // `told` hears the bytes read so far after every read.
    void onRead(std::function<void(std::size_t)> told) {
        told_ = told;
        reader_.onRead(std::move(told));
    }
    // The threads that may convert a long PHYLIP or FASTA file (0: one per
    // core).
    void useThreads(unsigned threads) { parallel_.threads = threads; }
    // Empty, or the reason why reading failed.
    [[nodiscard]] const std::string& readError() const {
        return atError_.empty() ? reader_.readError() : atError_;
    }
    // True when the input file was written, truncated or replaced under its
    // name between its opening and the end of convert() or
    // readDifferences(), so that what was read may be of neither version.
    // Standard input, a pipe, a FIFO or a device is never found changed.
    [[nodiscard]] bool changedWhileRead() const { return changed_; }

private:
    // A plain file read at any offset, so that its blocks (or records) after
    // the first can be read on several threads.
    class PlainFile final : public RandomAccessInput {
    public:
        PlainFile(std::FILE* file, std::size_t size) : file_(file), size_(size) {}
        [[nodiscard]] std::size_t size() const override { return size_; }
        std::size_t readAt(std::size_t offset, char* to, std::size_t n,
                           std::string& error) const override;

    private:
        std::FILE* file_;
        std::size_t size_;
    };

    // Compares the input file as it stands, through its descriptor and its
    // name, with its snapshot taken at the opening.
    void checkUnchanged();

    LineReader reader_;
    std::unique_ptr<PlainFile> plain_;
    std::FILE* watched_ = nullptr;  // owned by the reader's source
    platform::FileSnapshot opened_;
    std::string path_;  // empty for standard input, which has no name to look at
    bool changed_ = false;
    ParallelConversionSettings parallel_;
    std::function<void(std::size_t)> told_;
    std::string atError_;
    FormatOptions formats_;
    RelaxedLayout relaxed_;
    std::vector<std::size_t> nameLines_;
    std::size_t likelyBytes_ = 0;
    bool fasta_ = false;
};

// True when the input is PHYLIP whose header's site count differs from the
// sites read.
bool SiteCountDiffers(const ConversionOutcome& outcome, bool fasta);

// Adds the warning for a PHYLIP header whose site count differs from the
// sites read ("Warning: infile X: the header gives 8 sites, 11 were read").
// Where every name of the first block fills its 10 characters, names cut
// short are the likely cause, and the warning says so and how to read them.
void AddSiteCountWarning(const std::string& path, const ConversionOutcome& outcome, bool fasta,
                         bool relaxed, const SiteMatrix& matrix,
                         std::vector<StatusMessage>& warnings);

// Adds the warning for two taxa of one name, which tables keyed by name
// cannot hold: "Warning: infile X: taxa 1 and 3 have the same name 'A'".
void AddDuplicateNameWarning(const std::string& path, const SiteMatrix& matrix,
                             std::vector<StatusMessage>& warnings);

// The refusal's problem for such a header when the run must not go on.
std::string SiteCountProblem(const ConversionOutcome& outcome);

}  // namespace tavlo
