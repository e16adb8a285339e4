// FASTA input: a record is a line that starts with '>' and names the taxon
// (its ID: the first word after the '>'), then lines of sites up to the next
// record. Blanks between sites are left out; sequences may span many lines.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/site_matrix.h"
#include "base/taxon_names.h"
#include "input/conversion_outcome.h"
#include "input/line_reader.h"
#include "tavlo/tavlo.h"

namespace tavlo {

// Reads every record: row k of `matrix` takes the sites of record k + 1 in
// normal form (in PointToNormal a '.' takes the first record's site at its
// place, as in PHYLIP input), and `taxa` the names with their lines. Refuses,
// naming the record and its line, a record without a name, a character that
// is no site, and records whose numbers of sites differ. `likelyBytes` is
// what the input will likely give (0: not known), to size the matrix once.
ConversionOutcome ReadFasta(LineReader& in, ConversionMode mode, std::size_t likelyBytes,
                            SiteMatrix& matrix, std::vector<NamedTaxon>& taxa);

// Takes each record as soon as it is read whole, for a reader whose matrix
// holds only a window of rows: row 0, the first record's, which later
// records' dots read, and the rows that rowFor() hands out.
class RecordSink {
public:
    RecordSink() = default;
    virtual ~RecordSink() = default;
    RecordSink(const RecordSink&) = delete;
    RecordSink& operator=(const RecordSink&) = delete;

    // The rows that the matrix is sized to once the first record is read,
    // row 0 included.
    [[nodiscard]] virtual std::size_t windowRows() const = 0;
    // The row that the next record after the first is read into; it may
    // wait until that row is free again.
    virtual std::size_t rowFor() = 0;
    // A record read whole: its `sites` cells, in row 0 for the first record
    // and in the row that rowFor() gave for the others.
    virtual void take(const char* cells, std::size_t sites) = 0;
};

// The reader behind ReadFasta, in steps, so that the records after the first
// can be read elsewhere (on several threads) and the reading can go on from
// any record's start on another reader.
class FastaReader {
public:
    FastaReader(ConversionMode mode, std::size_t likelyBytes, SiteMatrix& matrix,
                std::vector<NamedTaxon>& taxa)
        : mode_(mode), likelyBytes_(likelyBytes), matrix_(matrix), taxa_(taxa) {}

    // Reads the whole input, as ReadFasta.
    ConversionOutcome run(LineReader& in);

    // Reads the first record and stops at the line that starts the second,
    // which must start a line of the input: true then, with row 0 filled,
    // the rows sized to its sites, and that line held; false when anything
    // else came first (then finish() gives the outcome).
    bool readFirstRecord(LineReader& in);
    // Where the held line starts: its offset among the bytes of `in` and its
    // number.
    [[nodiscard]] std::size_t heldOffset() const { return heldOffset_; }
    [[nodiscard]] std::size_t heldLine() const { return heldLine_; }
    // The sites of every record, once the first is read.
    [[nodiscard]] std::size_t sites() const { return sites_; }
    // Reads on from where it stopped: the held line, if any, and the rest
    // of `in`, to the outcome of the whole input.
    ConversionOutcome finish(LineReader& in);

    // From now on the reading goes on from the start of a record after the
    // last one in `taxa`, all of them read whole, on another reader:
    // finish() then reads from that reader's start.
    void resumeAfter();

    // For a piece of the input that holds whole records, the first of them
    // at its start: reads them into rows `before` on, which the matrix has
    // already, after a first record of `sites` sites named `firstName`.
    // `taxa` must start empty. False at anything that ReadFasta would
    // refuse and when the piece does not start with a record.
    bool readRecords(LineReader& in, std::size_t before, std::size_t sites,
                     const std::string& firstName);

    [[nodiscard]] const ConversionOutcome& outcome() const { return outcome_; }

    // From now on every record goes to `sink` once read whole, in a window
    // of rows that the sink hands out, and the matrix never holds more rows
    // than that window: before the first record is read, or before
    // readRecords() on a matrix that has the window and row 0 already.
    void sendRowsTo(RecordSink& sink) { sink_ = &sink; }

private:
    enum class Step { Refused, Ended, Held };
    // Takes the lines of `in` up to its end, or with `hold` up to the line
    // that starts record 2.
    Step takeLines(LineReader& in, bool hold);
    // One line as read, split where a lone carriage return ends a line.
    bool takeSplit(std::string_view text, std::size_t lineNumber);
    // One line of the input, whatever ended it; false when refused.
    bool takeLine(const Line& line, std::size_t lineNumber);
    bool startRecord(const Line& line, std::size_t lineNumber);
    bool endRecord();
    bool addSites(const Line& line, std::size_t lineNumber);
    bool refuse(std::size_t line, std::string problem) {
        outcome_.line = line;
        outcome_.problem = std::move(problem);
        return false;
    }
    [[nodiscard]] std::size_t records() const { return before_ + taxa_.size(); }
    [[nodiscard]] std::string record() const;

    ConversionMode mode_;
    std::size_t likelyBytes_;
    SiteMatrix& matrix_;
    std::vector<NamedTaxon>& taxa_;
    ConversionOutcome outcome_;
    // The first record's sites, until their number is known.
    std::string first_;
    std::string firstName_;
    bool sized_ = false;  // the first record is read and the rows sized
    // Records before taxa_'s first, in rows the matrix already has.
    std::size_t before_ = 0;
    bool fixedRows_ = false;
    std::size_t sites_ = 0;
    std::size_t filled_ = 0;  // sites of the current record
    std::size_t row_ = 0;     // the row of the current record
    RecordSink* sink_ = nullptr;
    // The sink has the current record: a record is ended again when the line
    // after it is read from a held line or on another reader.
    bool taken_ = false;
    // Lines that ended at a lone carriage return, which the line reader
    // does not count.
    std::size_t returnLines_ = 0;
    std::string pieces_;
    std::string held_;
    bool holding_ = false;
    std::size_t heldOffset_ = 0;
    std::size_t heldLine_ = 0;
};

}  // namespace tavlo
