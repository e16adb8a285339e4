// The labels that the three files show for taxa whose names may be longer
// than the 10 characters of a PHYLIP name (FASTA, relaxed PHYLIP).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/refusal.h"

namespace tavlo {

// The characters of a taxon's name in PHYLIP's own layout.
inline constexpr std::size_t kPhylipNameWidth = 10;

struct NamedTaxon {
    std::string name;
    std::size_t line = 0;  // where the name stands in the input
};

// The width of every label: 10, or with `fullNames` the longest name plus one
// space, so that the names stay apart from what follows.
std::size_t LabelWidth(const std::vector<NamedTaxon>& taxa, bool fullNames);

// Each name cut or padded to `width`. Returns false with the first two taxa
// whose labels would be the same in `clash`, at the line of the later one.
bool MakeLabels(const std::vector<NamedTaxon>& taxa, std::size_t width,
                std::vector<std::string>& labels, Refusal& clash);

}  // namespace tavlo
