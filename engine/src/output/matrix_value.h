// One value of the distance matrix file: p = diffs / compared held in single
// precision (in double under ValuePrecision::Double), or a corrected distance
// in double precision, turned into the form the settings ask for, written in
// the composed fixed-point field and followed by one space.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "count/pair_counts.h"
#include "output/number_format.h"
#include "tavlo/tavlo.h"

namespace tavlo {

// A pair without compared sites gets this text in place of a value: readers
// of distance matrices (R, pandas, Python's float) take it as missing.
inline constexpr std::string_view kMissingValue = "NaN";

// Appends the value for `diffs` of `compared` sites: the plain way, through
// AppendFixed, the code of record that MatrixValueWriter is held to.
void AppendMatrixValue(std::string& out, std::uint64_t diffs, std::uint64_t compared,
                       const ProcessSettings& settings);

// Appends the value of `pair` under `model`: as AppendMatrixValue for P;
// for a corrected distance, NaN where it has no compared sites or is beyond
// the model's saturation. Under PairValueKind::Differences the whole number
// of differences instead, left-justified in 3 characters, then a space.
void AppendDifferences(std::string& out, const PairCount& pair);
void AppendPairValue(std::string& out, const PairCount& pair, const ProcessSettings& settings,
                     DistanceModel model);
// The value for `diffs` of `compared` sites as a number, the one the text
// shows before rounding; NaN when no site was compared.
double MatrixValueOf(std::uint64_t diffs, std::uint64_t compared, const ProcessSettings& settings);

// The same text as AppendMatrixValue, faster: up to kMaxRoundedDecimals
// decimals the value is rounded by the shortcuts of rounding_shortcuts.h and
// written through a raw pointer; where they do not settle it, and past that
// many decimals, each value is written the plain way.
class MatrixValueWriter {
public:
    explicit MatrixValueWriter(const ProcessSettings& settings,
                               DistanceModel model = DistanceModel::P);
    // Appends the values of `count` pairs, in order.
    void appendRow(std::string& out, const PairCount* pairs, std::size_t count);
    void append(std::string& out, std::uint64_t diffs, std::uint64_t compared);

private:
    using RowWriter = void (*)(MatrixValueWriter&, TextCursor&, const PairCount*, std::size_t);
    template <int N>
    static void WriteRow(MatrixValueWriter& w, TextCursor& out, const PairCount* pairs,
                         std::size_t count);
    void appendSlowly(std::string& out, const PairCount& pair);

    ProcessSettings settings_;
    DistanceModel model_;
    int width_;
    bool left_;
    // The most a value of a pair with diffs <= compared takes, space included.
    std::size_t valueRoom_;
    RowWriter writeRow_;  // none past kMaxRoundedDecimals
    std::string scratch_;
};

}  // namespace tavlo
