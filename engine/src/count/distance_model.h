// The distance models: the value of a pair from its counts.
#pragma once

#include <string_view>

#include "count/pair_counts.h"
#include "tavlo/tavlo.h"

namespace tavlo {

// The corrected distance of a pair under Jc69 or K2p, computed in double
// precision; NaN for a pair without compared sites or beyond the model's
// saturation. A `gamma` above 0 is the shape of gamma-distributed rates
// across sites (ProcessSettings::gamma).
double CorrectedDistance(const PairCount& pair, DistanceModel model, double gamma = 0.0);

// The value of `pair` under `model` before its form (percent, similarity):
// a corrected distance as CorrectedDistance gives it, the p-distance held in
// single precision unless `precision` asks for double. NaN where the pair
// has no value. Every value written or drawn comes from here, or from the
// same rule inlined where speed asks for it.
double PairValue(const PairCount& pair, DistanceModel model, ValuePrecision precision,
                 double gamma = 0.0);

// True for a pair with compared sites whose distance the model cannot give,
// with gamma rates also where the distance would be past the largest double.
bool BeyondSaturation(const PairCount& pair, DistanceModel model, double gamma = 0.0);

// The model's name as the command line spells it.
std::string_view ModelName(DistanceModel model);

}  // namespace tavlo
