// The loops that convert the part of a taxon line under the reference line
// and collect its sites. The plain loop in conversion_pass.cpp is the rule;
// the wider ones in conversion_ssse3.cpp and conversion_avx2.cpp give the
// same bytes faster, and kernel_dispatch.cpp picks one for the processor.
#pragma once

#include <cstddef>

#include "convert/conversion_pass.h"
#include "tavlo/tavlo.h"

namespace tavlo {

// Characters [from, to) of a taxon line `x` under the reference line `r`.
struct ConversionSpan {
    const char* x;
    const char* r;
    char* y;  // the converted line, written at [from, to)
    std::size_t from;
    std::size_t to;
    char* row;   // the taxon's sites, appended from `index` on
    char* row0;  // for taxon 2: the reference's sites at the same places; else null
    std::size_t index;
    std::size_t rowEnd;  // the cells a row has
};

// Writes the converted characters to y, appends the sites (in normal form)
// to row, and returns the index past the last one. Cells of a row past the
// returned index may be overwritten, up to rowEnd.
using ConvertFunction = std::size_t (*)(ConversionMode mode, const ConversionSpan& span);

std::size_t ConvertPlain(ConversionMode mode, const ConversionSpan& span);
#if defined(__x86_64__)
std::size_t ConvertSsse3(ConversionMode mode, const ConversionSpan& span);
std::size_t ConvertAvx2(ConversionMode mode, const ConversionSpan& span);
#endif

// The widest loop up to `widest` that the processor runs.
ConvertFunction PickConversion(InstructionTier widest);

}  // namespace tavlo
