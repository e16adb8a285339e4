// Rows of a low-diversity alignment for the tests of the difference path.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "sparse/difference_set.h"

namespace tavlo {

// Copies of a few ancestors with substitutions, runs of N, '?' and gaps
// (some shared, some overlapping), small letters, U and ambiguity codes:
// every kind of stretch and every overlap of two stretches.
inline std::vector<std::string> LowDiversityRows(std::size_t rows, std::size_t sites,
                                                 std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    const std::string bases = "ACGT";
    const std::string others = "NRYKM?-UacgtnBX";
    std::uniform_int_distribution<std::size_t> site(0, sites - 1);
    std::uniform_int_distribution<std::size_t> base(0, bases.size() - 1);
    std::uniform_int_distribution<std::size_t> other(0, others.size() - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<std::string> out;
    std::string root(sites, 'A');
    for (char& c : root) {
        c = bases[base(rng)];
    }
    // The reference itself holds runs, so that other rows hold its
    // characters inside their runs.
    root.replace(sites / 3, sites / 10, sites / 10, 'N');
    // Four gaps, or fewer where the row is shorter, so that it keeps its length.
    const std::size_t gaps = std::min<std::size_t>(4, sites - sites / 2);
    root.replace(sites / 2, gaps, gaps, '-');
    out.push_back(root);
    for (std::size_t r = 1; r < rows; ++r) {
        std::string row = out[std::uniform_int_distribution<std::size_t>(0, r - 1)(rng)];
        for (int k = percent(rng) % 6; k > 0; --k) {
            row[site(rng)] = bases[base(rng)];
        }
        if (percent(rng) < 40) {
            const std::size_t from = site(rng);
            const std::size_t length = std::min(sites - from, site(rng) % 40 + 1);
            row.replace(from, length, length, others[other(rng)]);
        }
        if (percent(rng) < 20) {
            row[site(rng)] = others[other(rng)];
        }
        if (percent(rng) < 10) {
            for (char& c : row) {
                c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            }
        }
        out.push_back(row);
    }
    return out;
}

inline DifferenceSet DifferenceSetOf(const std::vector<std::string>& rows) {
    DifferenceSet set(rows[0]);
    for (const std::string& row : rows) {
        set.addTaxon(row.data());
    }
    return set;
}

}  // namespace tavlo
