// The one switch over the widest loops a run may use. Every stage with fast
// loops (conversion, recoding, counting) takes the widest of its own loops at
// or below the tier that the processor also runs; tests and benchmarks pass a
// lower tier to run the narrower loops on the same processor.
#pragma once

namespace tavlo {

// From the plain C++ loops to the widest: SSE (SSSE3 and POPCNT), AVX2, and
// AVX-512 (foundation and VPOPCNTDQ). A stage without a loop for a tier uses
// its next narrower one.
enum class InstructionTier { Plain, Sse, Avx2, Avx512 };

inline constexpr InstructionTier kWidestTier = InstructionTier::Avx512;

// True when the processor and the system (which must save the wider
// registers) run the loops of `tier`.
bool ProcessorRuns(InstructionTier tier);

}  // namespace tavlo
