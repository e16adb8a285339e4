// How parameterised tests print the engine's enumerations in their names:
// by name, not as a dump of their bytes.
#pragma once

#include <ostream>

#include "base/instruction_tier.h"
#include "count/pair_counts.h"
#include "tavlo/tavlo.h"

namespace tavlo {

inline void PrintTo(SiteDrop drop, std::ostream* os) {
    *os << (drop == SiteDrop::BothGaps  ? "both-gaps"
            : drop == SiteDrop::AnyGap  ? "any-gap"
            : drop == SiteDrop::NonAcgt ? "non-acgt"
                                        : "ambiguous");
}

inline const char* TierName(InstructionTier tier) {
    switch (tier) {
        case InstructionTier::Plain:
            return "plain";
        case InstructionTier::Sse:
            return "sse";
        case InstructionTier::Avx2:
            return "avx2";
        case InstructionTier::Avx512:
            return "avx512";
    }
    return "?";
}

inline void PrintTo(InstructionTier tier, std::ostream* os) { *os << TierName(tier); }

// Every tier, for tests that run each stage's loops of each one.
inline constexpr InstructionTier kAllTiers[] = {InstructionTier::Plain, InstructionTier::Sse,
                                                InstructionTier::Avx2, InstructionTier::Avx512};

}  // namespace tavlo
