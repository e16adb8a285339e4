// A look at the start of an input, to tell before reading it whether its
// taxa differ from the first little enough for the differences to pay.
#pragma once

#include <cstddef>
#include <string>

namespace tavlo {

// The mean stretches of differences from the first record of the first few
// FASTA records of `path` (plain or gzip), with the first record's `sites`,
// or a negative number where they cannot be looked at ahead: standard
// input, too few records, or not FASTA. Records that differ too much for the
// differences to pay stop the look early, with the site count.
double ProbeStretches(const std::string& path, std::size_t& sites);

// True where an alignment of `sites` sites whose taxa hold `stretches`
// stretches of differences each is best searched for pairs within `most`
// differences through its differences.
inline bool DifferencesPay(double stretches, double sites, double most) {
    return stretches >= 0 && stretches * 32 <= sites && most <= stretches + 16;
}

}  // namespace tavlo
