// The conversion pass: reads the input alignment once, writes the converted
// alignment and the matrix file's first line, and fills the SiteMatrix with
// every taxon's sites in normal form.
#pragma once

#include <cstddef>
#include <string>

#include "line_reader.h"
#include "site_matrix.h"
#include "tavlo/tavlo.h"
#include "text_writer.h"

namespace tavlo {

struct ConversionOutcome {
    bool ok = false;
    std::size_t siteCount = 0;
    // When refused: the line of the input at fault and what was expected
    // there, as a sentence ("expected ...").
    std::size_t line = 0;
    std::string problem;
    // The site count that the header gives, for a warning when it differs,
    // and the line it stands on.
    long long headerSites = 0;
    std::size_t headerLine = 0;
};

// The conversion loops, from the plain one to the widest: SSSE3, sixteen
// characters a step; AVX2, thirty-two. All write the same bytes.
enum class ConversionLoops { Plain, Sixteen, ThirtyTwo };

// Refuses input outside the alignment format instead of guessing: a header
// without two numbers, no taxon, a block cut short by the end of the input,
// taxa with different numbers of sites in a block, a site character past
// the end of its block's first line, or a separator that is not blank.
// Stops reading at the first line after a write of `out` failed, refused
// without a problem of its own. Converts with the widest loops up to `widest` that
// the processor has. The
// names of the first block take `nameWidth` characters (relaxed input, laid
// out anew, may have wider ones).
ConversionOutcome ConversionPass(LineReader& in, TextWriter& out, TextWriter& matrixFile,
                                 ConversionMode mode, SiteMatrix& matrix,
                                 ConversionLoops widest = ConversionLoops::ThirtyTwo,
                                 std::size_t nameWidth = 10);

// True for the characters that count as sites: '-' (45) to 'z' (122).
inline bool IsSiteCharacter(char c) {
    return static_cast<unsigned char>(static_cast<unsigned char>(c) - 45U) <= 77U;
}

}  // namespace tavlo
