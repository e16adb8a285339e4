#include "output/pair_limit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "count/distance_model.h"

namespace tavlo {

namespace {

// With 17 digits the scale, times 100 for percentages, stays within 64 bits.
constexpr int kMostDigits = 17;

}  // namespace

bool PairLimit::parse(const std::string& text, const ProcessSettings& settings,
                      std::string& problem) {
    text_ = text;
    valueLimited_ = false;
    numerator_ = 0;
    scale_ = 1;
    int digits = 0;
    bool point = false;
    for (const char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            if (++digits > kMostDigits) {
                problem = "at most " + std::to_string(kMostDigits) + " digits";
                return false;
            }
            numerator_ = numerator_ * 10 + static_cast<std::uint64_t>(c - '0');
            if (point) {
                scale_ *= 10;
            }
        } else {
            problem = "a decimal number such as 0.01";
            return false;
        }
    }
    if (digits == 0) {
        problem = "a decimal number such as 0.01";
        return false;
    }
    // A percentage of p is p times 100: the fraction's denominator grows.
    similarity_ = settings.asSimilarity;
    if (settings.asPercent) {
        scale_ *= 100;
    }
    percent_ = settings.asPercent;
    bound_ = std::strtod(text.c_str(), nullptr);
    valueLimited_ = true;
    return true;
}

bool PairLimit::keeps(const PairCount& pair) const {
    if (pair.compared == 0) {
        return false;
    }
    if (diffsLimited_ && pair.diffs > mostDiffs_) {
        return false;
    }
    return !valueLimited_ || valueWithin(pair);
}

bool PairLimit::valueWithin(const PairCount& pair) const {
    if (model_ != DistanceModel::P) {
        const double d = CorrectedDistance(pair, model_);
        return !std::isnan(d) && (percent_ ? 100.0 : 1.0) * d <= bound_;
    }
    const std::uint64_t diffs = pair.diffs;
    const std::uint64_t compared = pair.compared;
    using Wide = unsigned __int128;
    // value = part / compared against numerator_ / scale_, crosswise.
    const std::uint64_t part = similarity_ ? compared - diffs : diffs;
    const Wide left = static_cast<Wide>(part) * scale_;
    const Wide right = static_cast<Wide>(numerator_) * compared;
    return similarity_ ? left >= right : left <= right;
}

std::uint64_t PairLimit::mostDifferences(std::uint64_t sites) const {
    std::uint64_t most = sites;
    if (valueLimited_) {
        using Wide = unsigned __int128;
        // p <= numerator_ / scale_, or 1 - p >= it for similarities.
        const std::uint64_t allowed =
            similarity_ ? (numerator_ >= scale_ ? 0 : scale_ - numerator_) : numerator_;
        const Wide byValue = static_cast<Wide>(allowed) * sites / scale_;
        // One more, for a corrected distance compared as a double a rounding
        // below its exact value.
        if (byValue < static_cast<Wide>(sites)) {
            most = static_cast<std::uint64_t>(byValue) + 1;
        }
    }
    return diffsLimited_ ? std::min(most, mostDiffs_) : most;
}

}  // namespace tavlo
