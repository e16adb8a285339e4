// What reading an alignment into the site matrix gives back, the same for
// PHYLIP and FASTA input: the site count, or the line at fault and why.
#pragma once

#include <cstddef>

#include "base/refusal.h"

namespace tavlo {

// When not ok, the Refusal says why.
struct ConversionOutcome : Refusal {
    bool ok = false;
    std::size_t siteCount = 0;
    // The site count that the header gives, for a warning when it differs,
    // and the line it stands on.
    long long headerSites = 0;
    std::size_t headerLine = 0;
};

}  // namespace tavlo
