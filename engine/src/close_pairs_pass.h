// The distance pass of a run that writes only close pairs. A diverse
// alignment has every pair counted as in the full pass, a block of rows at a
// time; one whose taxa differ little from the first is searched through each
// taxon's differences, so that most pairs are never compared. Either way
// only the pairs within the limit are written, with the same bytes, so that
// the files grow with the close pairs, not with the square of the taxa.
#pragma once

#include "base/run_progress.h"
#include "base/site_matrix.h"
#include "base/text_writer.h"
#include "count/site_rules.h"
#include "output/pair_limit.h"
#include "output/taxon_clusters.h"
#include "sparse/difference_set.h"
#include "tavlo/tavlo.h"

namespace tavlo {

// Writes the matrix file in the Long layout, its header first, and, when
// `statisticsFile` is given, the statistics file: its title, then one line of
// both names and "differences/compared" for each pair written. The pairs are
// counted under the site rules of `sites` when given; a value file, which
// takes every pair's value, has every pair counted. Each pair written links
// its two taxa in `clusters` when given. With `nearest` above 0 only each
// taxon's `nearest` nearest taxa among the kept pairs are written, a line
// each, after every pair was counted (output/nearest_taxa.h).
void ClosePairsPass(TextWriter& matrixFile, TextWriter* statisticsFile,
                    const ProcessSettings& settings, const SiteMatrix& matrix, unsigned threads,
                    const PairLimit& limit, RunProgress* progress = nullptr,
                    const ValueFile* valueFile = nullptr, const RuledSites* sites = nullptr,
                    TaxonClusters* clusters = nullptr,
                    RunOptions::PairSearch way = RunOptions::PairSearch::Measured,
                    std::size_t nearest = 0);

// The same from the taxa's differences alone, recoded as the rules of
// `sites` ask; `names` gives the taxa's labels. The limit must leave pairs
// out: nearest taxa without one come from every pair counted.
void ClosePairsOfDifferences(TextWriter& matrixFile, TextWriter* statisticsFile,
                             const ProcessSettings& settings, const SiteMatrix& names,
                             const DifferenceSet& differences, unsigned threads,
                             const PairLimit& limit, RunProgress* progress, const RuledSites& sites,
                             TaxonClusters* clusters = nullptr, std::size_t nearest = 0);

}  // namespace tavlo
