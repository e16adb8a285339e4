// The distance pass of a run that writes only close pairs: every pair is
// counted as in the full pass, a block of rows at a time, and only the pairs
// within the limit are written, so that the files grow with the close pairs,
// not with the square of the taxa.
#pragma once

#include "base/run_progress.h"
#include "base/site_matrix.h"
#include "base/text_writer.h"
#include "count/site_rules.h"
#include "output/pair_limit.h"
#include "output/taxon_clusters.h"
#include "tavlo/tavlo.h"

namespace tavlo {

// Writes the matrix file in the Long layout, its header first, and, when
// `statisticsFile` is given, the statistics file: its title, then one line of
// both names and "differences/compared" for each pair written. The pairs are
// counted under the site rules of `sites` when given, and each pair written
// links its two taxa in `clusters` when given.
void ClosePairsPass(TextWriter& matrixFile, TextWriter* statisticsFile,
                    const ProcessSettings& settings, const SiteMatrix& matrix, unsigned threads,
                    const PairLimit& limit, RunProgress* progress = nullptr,
                    const ValueFile* valueFile = nullptr, const RuledSites* sites = nullptr,
                    TaxonClusters* clusters = nullptr);

}  // namespace tavlo
