// What an existing outfile holds, so that a run given its names in the wrong
// order does not replace the user's alignment with its own conversion.
#pragma once

#include <string>

namespace tavlo {

enum class StoredAlignment { Other, Fasta, Phylip };

// Looks at the first non-blank byte of the regular file at `path`: '>' is
// FASTA, a digit (a header's taxon count) PHYLIP. Anything else, a missing
// file, a FIFO or a device (which are never read here) is Other.
StoredAlignment StoredAlignmentAt(const std::string& path);

}  // namespace tavlo
