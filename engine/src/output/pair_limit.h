// The limit of a run that writes only close pairs: a decimal number in the
// value form of the settings, held as an exact fraction, so that a pair is
// kept or left out by its counts, never by a rounded value.
#pragma once

#include <cstdint>
#include <string>

#include "tavlo/tavlo.h"

namespace tavlo {

class PairLimit {
public:
    // Reads "0.01", "1", ".5" or "2.": digits with at most one point, up to 17
    // of them. Returns false with what it should be.
    bool parse(const std::string& text, const ProcessSettings& settings, std::string& problem);

    // True when the value of `diffs` of `compared` sites is within the limit:
    // at most it for distances, at least it for similarities. A pair without
    // compared sites never is.
    [[nodiscard]] bool keeps(std::uint64_t diffs, std::uint64_t compared) const;

    // The most differences that a pair kept of at most `sites` compared
    // sites can have, under any model: a corrected distance is never below
    // the p-distance, so the p-distance's bound holds for all of them.
    [[nodiscard]] std::uint64_t mostDifferences(std::uint64_t sites) const;

    // The limit as it was given.
    [[nodiscard]] const std::string& text() const { return text_; }

private:
    std::string text_;
    std::uint64_t numerator_ = 0;  // the limit is numerator_ / scale_
    std::uint64_t scale_ = 1;      // a power of ten, times 100 for percentages
    bool similarity_ = false;
};

}  // namespace tavlo
