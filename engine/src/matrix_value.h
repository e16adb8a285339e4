// One value of the distance matrix file: p = diffs / compared held in single
// precision, turned into the form the settings ask for, written in the
// composed fixed-point field and followed by one space.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tavlo/tavlo.h"

namespace tavlo {

// Written in place of a value when a pair has no compared sites: readers of
// distance matrices (R, pandas, Python's float) take it as missing.
inline constexpr std::string_view kMissingValue = "NaN";

// Appends the value for `diffs` of `compared` sites.
void AppendMatrixValue(std::string& out, std::uint64_t diffs, std::uint64_t compared,
                       const ProcessSettings& settings);

// The same text as AppendMatrixValue, remembering the text of recent values:
// an alignment has far fewer distinct proportions than pairs.
class MatrixValueWriter {
public:
    // `values` is how many values the writer will write: a small matrix is
    // written without remembering anything.
    MatrixValueWriter(const ProcessSettings& settings, std::size_t values);
    void append(std::string& out, std::uint64_t diffs, std::uint64_t compared);

private:
    static constexpr std::size_t kSlots = std::size_t{1} << 16;
    static constexpr std::size_t kText = 31;
    static constexpr std::uint32_t kWindow = 1U << 16;
    static constexpr std::uint32_t kTrial = 1U << 13;
    struct Slot {
        std::uint32_t key = 0;
        std::uint8_t length = 0;  // 0: empty
        std::array<char, kText> text{};
    };
    ProcessSettings settings_;
    bool cached_;
    std::vector<Slot> slots_;
    std::string scratch_;
    std::uint32_t seen_ = 0;
    std::uint32_t hits_ = 0;
    std::uint32_t misses_ = 0;
};

}  // namespace tavlo
