// FASTA input: a record is a line that starts with '>' and names the taxon
// (its ID: the first word after the '>'), then lines of sites up to the next
// record. Blanks between sites are left out; sequences may span many lines.
#pragma once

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

}  // namespace tavlo
