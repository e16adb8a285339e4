// The limits of a run that writes only close pairs: a decimal number in the
// value form of the settings, held as an exact fraction, so that a pair is
// kept or left out by its counts, never by a rounded value, and a most
// number of differences. One function decides whether a pair is kept.
#pragma once

#include <cstdint>
#include <string>

#include "count/pair_counts.h"
#include "tavlo/tavlo.h"

namespace tavlo {

class PairLimit {
public:
    // Reads the limit on the values, "0.01", "1", ".5" or "2.": digits with
    // at most one point, up to kMostLimitDigits of them besides zeros that
    // lead the whole part or end the fraction. Returns false with what it
    // should be.
    bool parse(const std::string& text, const ProcessSettings& settings, std::string& problem);

    // The model whose values the limit on the values bounds; a corrected
    // distance has no exact fraction, so it is compared as the double that
    // the matrix writes rounded. The p-distance unless told.
    void useModel(DistanceModel model, double gamma = 0.0) {
        model_ = model;
        gamma_ = gamma;
    }

    // Keeps only the pairs of at most `most` differences as well.
    void limitDifferences(std::uint64_t most) {
        mostDiffs_ = most;
        diffsLimited_ = true;
    }

    // True when the pair is within every limit of the run: its value at most
    // the limit for distances, at least it for similarities, and its
    // differences at most the most allowed. A pair without compared sites
    // never is.
    [[nodiscard]] bool keeps(const PairCount& pair) const;

    // The most differences that a pair kept of at most `sites` compared
    // sites can have, under any model: a corrected distance is never below
    // the p-distance, so the p-distance's bound holds for all of them.
    [[nodiscard]] std::uint64_t mostDifferences(std::uint64_t sites) const;

    // The limit on the values as it was given; empty when there is none.
    [[nodiscard]] const std::string& text() const { return text_; }

private:
    [[nodiscard]] bool valueWithin(const PairCount& pair) const;

    std::string text_;
    std::uint64_t numerator_ = 0;  // the limit is numerator_ / scale_
    std::uint64_t scale_ = 1;      // a power of ten, times 100 for percentages
    bool similarity_ = false;
    bool valueLimited_ = false;
    double bound_ = 0;  // the limit for a corrected distance, in the value form
    bool percent_ = false;
    DistanceModel model_ = DistanceModel::P;
    double gamma_ = 0.0;  // ProcessSettings::gamma
    std::uint64_t mostDiffs_ = 0;
    bool diffsLimited_ = false;
};

}  // namespace tavlo
