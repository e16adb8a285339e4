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

// The part of a distance that one logarithm gives: -ln(share) without
// gamma rates; with them (Jin and Nei 1990, Mol. Biol. Evol. 7:82-102)
// alpha [share^(-1/alpha) - 1], taken as expm1 of the scaled logarithm so
// that a small distance keeps its digits.
double RatePart(double logShare, double gamma) {
    if (gamma > 0) {
        return gamma * std::expm1(-logShare / gamma);
    }
    return -logShare;
}

}  // namespace

namespace {

double ModelDistance(const PairCount& pair, DistanceModel model, double gamma) {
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
        // Kimura 1980; with gamma rates alpha/2 [(1 - 2P - Q)^(-1/alpha) - 1]
        // + alpha/4 [(1 - 2Q)^(-1/alpha) - 1] (Jin and Nei 1990).
        return 0.5 * RatePart(LogOfShare(pair.compared - 2 * pair.transitions - transversions,
                                         pair.compared),
                              gamma) +
               0.25 * RatePart(LogOfShare(pair.compared - 2 * transversions, pair.compared), gamma);
    }
    if (model == DistanceModel::Jc69) {
        if (4 * pair.diffs >= 3 * pair.compared) {
            return kNaN;
        }
        // Jukes and Cantor 1969; with gamma rates 3/4 alpha
        // [(1 - 4/3 p)^(-1/alpha) - 1] (Jin and Nei 1990).
        return 0.75 *
               RatePart(LogOfShare(3 * pair.compared - 4 * pair.diffs, 3 * pair.compared), gamma);
    }
    return static_cast<double>(pair.diffs) / static_cast<double>(pair.compared);
}

}  // namespace

double CorrectedDistance(const PairCount& pair, DistanceModel model, double gamma) {
    const double d = ModelDistance(pair, model, gamma);
    // A small alpha near saturation takes the power past the largest double:
    // no distance either.
    return std::isinf(d) ? std::numeric_limits<double>::quiet_NaN() : d;
}

double PairValue(const PairCount& pair, DistanceModel model, ValuePrecision precision,
                 double gamma) {
    if (model != DistanceModel::P) {
        return CorrectedDistance(pair, model, gamma);
    }
    if (pair.compared == 0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const double p = static_cast<double>(pair.diffs) / static_cast<double>(pair.compared);
    return precision == ValuePrecision::Double ? p : static_cast<double>(static_cast<float>(p));
}

bool BeyondSaturation(const PairCount& pair, DistanceModel model, double gamma) {
    // The tests of CorrectedDistance without its logarithms: the distance
    // pass asks this of every pair on one thread.
    if (pair.compared == 0) {
        return false;
    }
    if (gamma > 0 && model != DistanceModel::P) {
        return std::isnan(CorrectedDistance(pair, model, gamma));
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
