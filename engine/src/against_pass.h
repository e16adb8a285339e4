// A run against a database file: a stored alignment of the same sites whose
// taxa are compared with the input's and never with each other, so that a
// new batch of taxa is set beside a large stored set without counting the
// stored set's own pairs again.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/run_progress.h"
#include "base/site_matrix.h"
#include "base/text_writer.h"
#include "count/site_rules.h"
#include "output/pair_limit.h"
#include "output/result_files.h"
#include "tavlo/tavlo.h"

namespace tavlo {

// How the status texts name the database file.
inline constexpr const char* kDatabaseRole = "database file";

// The refusal of the format options of a run against a database, before any
// file is opened: a layout or a further file for one set of taxa.
std::optional<StatusMessage> AgainstOptionsRefusal(const FormatOptions& formats);

// The database as read, and the warnings of its reading.
struct Database {
    SiteMatrix matrix;
    bool protein = false;  // both alignments read as protein
    std::vector<StatusMessage> warnings;
};

// Reads the database file of `formats` in the run's `mode` and sets it
// beside the input's matrix `in`, which `inFile` names: it must read, have
// IN's site count and alphabet, and share no taxon name with IN. Returns
// the refusal, naming the file at fault, or nothing when the run may go on.
std::optional<StatusMessage> ReadDatabase(const NamedFile& inFile, const SiteMatrix& in,
                                          const FormatOptions& formats, ConversionMode mode,
                                          unsigned threads, Database& database);

// Counts every pair of an input taxon and a database taxon under the rules
// of `sites` (from ApplySiteRules on `in`), and writes the matrix file in
// `layout` (Tsv, Csv or Long) and, when given, the statistics file: its
// title, then a line of both names and "differences/compared" for each pair
// written. With `limit` only the pairs within it are written. The cells of
// both matrices are given back to the system once counted. Returns the
// warnings for pairs beyond the model's saturation, of a run without limit.
std::vector<StatusMessage> AgainstPass(TextWriter& matrixFile, TextWriter* statisticsFile,
                                       const ProcessSettings& settings, MatrixLayout layout,
                                       SiteMatrix& in, Database& database, const RuledSites& sites,
                                       const PairLimit* limit, unsigned threads,
                                       RunProgress* progress = nullptr);

}  // namespace tavlo
