#include "count/distance_model.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace tavlo {

namespace {

// ln(kept / all) for 0 < kept <= all, to a few units of the last place of
// the result: near 1 the logarithm of the rounded quotient would lose the
// digits of a small distance, so the part lost, all - kept, goes to log1p
// instead; below a half the quotient itself is the better argument.
double LogOfShare(std::uint64_t kept, std::uint64_t all) {
    const auto whole = static_cast<double>(all);
    if (2 * kept >= all) {
        return std::log1p(-(static_cast<double>(all - kept) / whole));
    }
    return std::log(static_cast<double>(kept) / whole);
}

}  // namespace

double CorrectedDistance(const PairCount& pair, DistanceModel model) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    if (pair.compared == 0) {
        return kNaN;
    }
    if (pair.diffs == 0) {
        return 0.0;  // not -0.0
    }
    // The arguments of the logarithms in whole numbers of sites, so that
    // saturation is decided exactly.
    if (model == DistanceModel::K2p) {
        const std::uint64_t transversions = pair.diffs - pair.transitions;
        if (2 * pair.transitions + transversions >= pair.compared ||
            2 * transversions >= pair.compared) {
            return kNaN;
        }
        return -0.5 *
                   LogOfShare(pair.compared - 2 * pair.transitions - transversions, pair.compared) -
               0.25 * LogOfShare(pair.compared - 2 * transversions, pair.compared);
    }
    if (model == DistanceModel::Jc69) {
        if (4 * pair.diffs >= 3 * pair.compared) {
            return kNaN;
        }
        return -0.75 * LogOfShare(3 * pair.compared - 4 * pair.diffs, 3 * pair.compared);
    }
    return static_cast<double>(pair.diffs) / static_cast<double>(pair.compared);
}

double PairValue(const PairCount& pair, DistanceModel model, ValuePrecision precision) {
    if (model != DistanceModel::P) {
        return CorrectedDistance(pair, model);
    }
    if (pair.compared == 0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const double p = static_cast<double>(pair.diffs) / static_cast<double>(pair.compared);
    return precision == ValuePrecision::Double ? p : static_cast<double>(static_cast<float>(p));
}

bool BeyondSaturation(const PairCount& pair, DistanceModel model) {
    // The tests of CorrectedDistance without its logarithms: the distance
    // pass asks this of every pair on one thread.
    if (pair.compared == 0) {
        return false;
    }
    if (model == DistanceModel::K2p) {
        const std::uint64_t transversions = pair.diffs - pair.transitions;
        return pair.diffs != 0 && (2 * pair.transitions + transversions >= pair.compared ||
                                   2 * transversions >= pair.compared);
    }
    return model == DistanceModel::Jc69 && 4 * pair.diffs >= 3 * pair.compared;
}

std::string_view ModelName(DistanceModel model) {
    switch (model) {
        case DistanceModel::Jc69:
            return "jc69";
        case DistanceModel::K2p:
            return "k2p";
        case DistanceModel::P:
            break;
    }
    return "p";
}

}  // namespace tavlo
