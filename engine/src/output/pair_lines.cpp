/*
 * Appends one pair's result to a caller's string as a tab-separated line, keeping whatever the
 * string already holds. Both line kinds start with the same name columns and end with kLineEnd.
 */
#include "output/pair_lines.h"

#include "base/text_writer.h"
#include "output/number_format.h"

namespace tavlo {

namespace {

// Leaves a tab after the second name too, so the caller appends its first number directly.
void AppendNames(std::string& out, std::string_view name, std::string_view other) {
    out.append(name);
    out.push_back('\t');
    out.append(other);
    out.push_back('\t');
}

}  // namespace

void AppendLongLine(std::string& out, std::string_view name, std::string_view other,
                    const PairCount& pair, std::string_view value, DistanceModel model) {
    AppendNames(out, name, other);
    AppendCount(out, pair.diffs, 0);
    out.push_back('\t');
    AppendCount(out, pair.compared, 0);
    out.push_back('\t');
    out.append(value);
    if (model == DistanceModel::K2p) {
        out.push_back('\t');
        AppendCount(out, pair.transitions, 0);
        out.push_back('\t');
        // Transversions are the differences that are not transitions: 7 differences with 5
        // transitions give 2.
        AppendCount(out, pair.diffs - pair.transitions, 0);
    }
    out.append(kLineEnd);
}

void AppendStatisticsLine(std::string& out, std::string_view name, std::string_view other,
                          const PairCount& pair) {
    AppendNames(out, name, other);
    AppendCount(out, pair.diffs, 0);
    out.push_back('/');
    AppendCount(out, pair.compared, 0);
    out.append(kLineEnd);
}

}  // namespace tavlo
