// How parameterised tests print the engine's enumerations in their names:
// by name, not as a dump of their bytes.
#pragma once

#include <ostream>

#include "count/pair_counts.h"
#include "tavlo/tavlo.h"

namespace tavlo {

inline void PrintTo(SiteDrop drop, std::ostream* os) {
    *os << (drop == SiteDrop::BothGaps  ? "both-gaps"
            : drop == SiteDrop::AnyGap  ? "any-gap"
            : drop == SiteDrop::NonAcgt ? "non-acgt"
                                        : "ambiguous");
}

inline void PrintTo(KernelPath path, std::ostream* os) {
    *os << (path == KernelPath::Best ? "best" : path == KernelPath::Scalar ? "scalar" : "portable");
}

}  // namespace tavlo
