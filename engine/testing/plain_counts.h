// The plain byte-by-byte comparison of two rows: what the pair counter must
// give, for tests, fuzzing and benchmarks; the engine itself never calls it.
#pragma once

#include <cstddef>

#include "count/pair_counts.h"
#include "tavlo/tavlo.h"

namespace tavlo {

// Sites where both cells are '-' are common gaps and are not compared.
PairCount CountPairPlain(const char* a, const char* b, std::size_t sites);

// The same under site rules, site by site from the cells as read: the pair's
// differences, compared sites and (always) transitions.
PairCount CountPairPlain(const char* a, const char* b, std::size_t sites, const SiteRules& rules,
                         bool protein);

}  // namespace tavlo
