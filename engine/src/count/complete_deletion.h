// Complete deletion: the sites that any pair leaves out under the drop rule
// are left out of every pair, so that all pairs compare the same sites.
#pragma once

#include <cstddef>

#include "base/site_matrix.h"
#include "tavlo/tavlo.h"

namespace tavlo {

// Takes out of `matrix` every site that some pair of its taxa leaves out
// under `rules` (read through the rules' code table, before the matrix is
// recoded): a site where any taxon has a gap under AnyGap, anything but a
// base under NonAcgt, an ambiguous character under Ambiguous, and where two
// taxa have a gap under BothGaps and Ambiguous. The kept sites close up in
// their order; returns how many were taken out.
std::size_t DeleteIncompleteSites(SiteMatrix& matrix, const SiteRules& rules, bool protein,
                                  unsigned threads);

}  // namespace tavlo
