// Taxa whose differences from the first are the same, and so every count of
// theirs: they are counted once.
#pragma once

#include <cstdint>
#include <vector>

#include "sparse/difference_set.h"

namespace tavlo {

// For every taxon of `set`, the first taxon whose stretches are the same as
// its own (itself where none before it is), on up to `threads` threads.
std::vector<std::uint32_t> FirstIdentical(const DifferenceSet& set, unsigned threads);

}  // namespace tavlo
