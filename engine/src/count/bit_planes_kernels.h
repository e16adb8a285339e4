// The loops that recode a SiteMatrix into bit planes: which bytes occur, and
// the planes of every row. The plain loops in bit_planes.cpp are the rule;
// bit_planes_avx2.cpp gives the same results faster, and kernel_dispatch.cpp
// picks the loops for the processor.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/instruction_tier.h"
#include "base/site_matrix.h"

namespace tavlo {

inline constexpr std::size_t kSitesPerWord = 64;

using ByteSet = std::array<bool, 256>;
using CodeTable = std::array<std::uint8_t, 256>;

// Marks in `out` every byte among the compared cells of rows [first, last).
using ScanFunction = void (*)(const SiteMatrix& matrix, std::size_t first, std::size_t last,
                              ByteSet& out);

// Recoding every row of `matrix` into `planes` planes of `words` words a row,
// plane p of word w of row r at out[(r * planes + p) * words + w], on up to
// `threads` threads. `used` holds the bytes that occur.
struct PackJob {
    const SiteMatrix& matrix;
    const CodeTable& code;
    const ByteSet& used;
    unsigned planes;
    std::size_t words;
    unsigned threads;
    std::uint64_t* out;
};
using PackFunction = void (*)(const PackJob& job);

void ScanPlain(const SiteMatrix& matrix, std::size_t first, std::size_t last, ByteSet& out);
void PackPlain(const PackJob& job);
// Packs sites [0, sites) of one row; plane p of word w goes to
// out[p * stride + w]. Sites past the end get code 0.
void PackRowPlain(const char* cells, std::size_t sites, const CodeTable& code, unsigned planes,
                  std::size_t stride, std::uint64_t* out);
#if defined(__x86_64__)
void ScanAvx2(const SiteMatrix& matrix, std::size_t first, std::size_t last, ByteSet& out);
void PackAvx2(const PackJob& job);
#endif

struct PlaneKernels {
    ScanFunction scan;
    PackFunction pack;
};
// The widest loops up to `widest` that the processor runs.
PlaneKernels PickPlaneKernels(InstructionTier widest);

}  // namespace tavlo
