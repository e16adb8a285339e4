// The plain byte-by-byte comparison of two rows: what the pair counter must
// give, for tests, fuzzing and benchmarks; the engine itself never calls it.
#pragma once

#include <cstddef>

#include "pair_counts.h"

namespace tavlo {

// Sites where both cells are '-' are common gaps and are not compared.
PairCount CountPairPlain(const char* a, const char* b, std::size_t sites);

}  // namespace tavlo
