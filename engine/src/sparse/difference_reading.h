// FASTA input read straight into a DifferenceSet: the records pass through a
// small window of rows and each becomes its differences from the first, so
// that the memory grows with the differences, not with taxa times sites.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/taxon_names.h"
#include "convert/parallel_conversion.h"
#include "input/conversion_outcome.h"
#include "input/line_reader.h"
#include "sparse/difference_set.h"

namespace tavlo {

// Reads every record as ParallelReadFasta reads it in PointToNormal (a '.'
// takes the first record's site at its place), with the same outcome, names
// and lines, refusals included; but instead of rows, `set` takes every
// record in order, the first as its reference and as taxon 0. `set` is null
// unless the outcome is ok. A long input that `whole` reads at any offset is
// read in chunks on all threads; otherwise the records are turned into
// differences on other threads while the caller reads on.
ConversionOutcome ReadFastaDifferences(LineReader& in, const RandomAccessInput* whole,
                                       std::unique_ptr<DifferenceSet>& set,
                                       std::vector<NamedTaxon>& taxa,
                                       const ParallelConversionSettings& settings,
                                       std::string& readError,
                                       const std::function<void(std::size_t)>& told = nullptr);

}  // namespace tavlo
