// FASTA input on several threads: after the first record, which fixes the
// number of sites, the rest of a file that can be read at any offset is read
// in pieces on all threads to find its line ends and the lines that start
// records, then cut into chunks of whole records, and every chunk is read
// again into a room that its thread keeps and read straight into its rows.
// No memory the size of the input is taken. From the first chunk that does
// not read cleanly on (a refusal, a doubt, a read that fails or comes short),
// one thread reads as ReadFasta would, so that the matrix, the names and the
// refusals (with their line numbers) are those of ReadFasta.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "base/site_matrix.h"
#include "base/taxon_names.h"
#include "convert/parallel_conversion.h"
#include "input/conversion_outcome.h"
#include "input/line_reader.h"
#include "tavlo/tavlo.h"

namespace tavlo {

// As ReadFasta. `whole`, when not null, reads the same bytes as `in` from
// the start of the input; once it has been read, `in` is not read again, and
// a failed read's reason is left in `readError`. `told`, when set, is told
// the bytes of the input read so far.
ConversionOutcome ParallelReadFasta(LineReader& in, const RandomAccessInput* whole,
                                    ConversionMode mode, std::size_t likelyBytes,
                                    SiteMatrix& matrix, std::vector<NamedTaxon>& taxa,
                                    const ParallelConversionSettings& settings,
                                    std::string& readError,
                                    const std::function<void(std::size_t)>& told = nullptr);

}  // namespace tavlo
