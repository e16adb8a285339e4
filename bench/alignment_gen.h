// Generated alignments for the benchmarks: taxa descended from one ancestor,
// with substitutions, unknown sites and gap runs that several taxa share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/site_matrix.h"

namespace tavlo::bench {

enum class Letters {
    Dna,       // A, C, G, T, some N, gaps
    AllSites,  // every site character from '-' to 'z'
};

struct AlignmentShape {
    std::size_t taxa = 100;
    std::size_t sites = 10000;
    Letters letters = Letters::Dna;
    std::uint64_t seed = 1;
    // When above 0, taxa come in clusters of this many near-identical ones
    // (0.05% to 0.3% substitutions from their cluster's founder, sharing its
    // gaps), as outbreak data does; the founders spread as taxa do otherwise.
    std::size_t clusterSize = 0;
};

struct Alignment {
    std::vector<std::string> names;  // 10 characters each, padded with spaces
    std::vector<std::string> rows;   // the sites of each taxon
};

Alignment GenerateAlignment(const AlignmentShape& shape);

// Copies the rows into a SiteMatrix as the conversion pass would fill it.
void FillMatrix(const Alignment& a, SiteMatrix& matrix);

// PHYLIP interleaved: the header "N S", a first block of names and sites,
// later blocks of sites only, an empty line between blocks; 60 sites a line
// in groups of 10.
bool WritePhylip(const Alignment& a, const std::string& path);

// The same alignment as FASTA, for programs that read no PHYLIP.
bool WriteFasta(const Alignment& a, const std::string& path);

}  // namespace tavlo::bench
