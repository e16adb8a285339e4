// The lines of one pair in the long layout and in the statistics file of a
// run that writes pairs one by one: the close pairs, the nearest taxa and
// the pairs against a stored set.
#pragma once

#include <string>
#include <string_view>

#include "count/pair_counts.h"
#include "tavlo/tavlo.h"

namespace tavlo {

// Both names, the differences, the compared sites and `value`, tab-separated,
// and under K2p the transitions and transversions; then the line end.
void AppendLongLine(std::string& out, std::string_view name, std::string_view other,
                    const PairCount& pair, std::string_view value, DistanceModel model);

// Both names and "differences/compared", tab-separated; then the line end.
void AppendStatisticsLine(std::string& out, std::string_view name, std::string_view other,
                          const PairCount& pair);

}  // namespace tavlo
