/*
 * Turns a pair's whole-number counts into a distance: the plain share of differing sites, or that
 * share corrected by logarithms under Jc69 or K2p. NaN means that there is no distance to give,
 * and BeyondSaturation repeats the same integer tests to tell saturation from a pair without
 * compared sites. A change to a limit has to be made in both functions.
 */
#include "count/distance_model.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace tavlo {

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
    const auto sites = static_cast<double>(pair.compared);
    if (model == DistanceModel::K2p) {
        const std::uint64_t transversions = pair.diffs - pair.transitions;
        // Both logarithm arguments must stay above zero, which also keeps the unsigned
        // subtractions below from wrapping. With 100 compared sites, 10 transitions and 10
        // transversions they are 70/100 and 80/100, a distance of about 0.234.
        if (2 * pair.transitions + transversions >= pair.compared ||
            2 * transversions >= pair.compared) {
            return kNaN;
        }
        const auto w1 = static_cast<double>(pair.compared - 2 * pair.transitions - transversions);
        const auto w2 = static_cast<double>(pair.compared - 2 * transversions);
        return -0.5 * std::log(w1 / sites) - 0.25 * std::log(w2 / sites);
    }
    if (model == DistanceModel::Jc69) {
        // 75 differences in 100 sites give 300 >= 300 and so NaN; 74 leave w = 4.
        if (4 * pair.diffs >= 3 * pair.compared) {
            return kNaN;
        }
        const auto w = static_cast<double>(3 * pair.compared - 4 * pair.diffs);
        return -0.75 * std::log(w / (3.0 * sites));
    }
    return static_cast<double>(pair.diffs) / sites;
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
