#include "output/pair_limit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "count/distance_model.h"

namespace tavlo {

bool PairLimit::parse(const std::string& text, const ProcessSettings& settings,
                      std::string& problem) {
    text_ = text;
    valueLimited_ = false;
    numerator_ = 0;
    scale_ = 1;
    bool digit = false;
    std::size_t point = std::string::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            digit = true;
        } else if (text[i] == '.' && point == std::string::npos) {
            point = i;
        } else {
            problem = "a decimal number such as 0.01";
            return false;
        }
    }
    if (!digit) {
        problem = "a decimal number such as 0.01";
        return false;
    }
    // Zeros that leave the value as it is take no room in the fraction:
    // those before the first digit of the whole part and after the last
    // digit of the fractional part.
    std::size_t end = text.size();
    if (point != std::string::npos) {
        while (end > point + 1 && text[end - 1] == '0') {
            --end;
        }
    }
    std::size_t begin = 0;
    while (begin < end && text[begin] == '0') {
        ++begin;
    }
    int digits = 0;
    for (std::size_t i = begin; i < end; ++i) {
        if (i == point) {
            continue;
        }
        if (++digits > kMostLimitDigits) {
            problem = "at most " + std::to_string(kMostLimitDigits) +
                      " digits, besides zeros that lead the whole part or end the fraction";
            return false;
        }
        numerator_ = numerator_ * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (point != std::string::npos && i > point) {
            scale_ *= 10;
        }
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
        const double d = CorrectedDistance(pair, model_, gamma_);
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
