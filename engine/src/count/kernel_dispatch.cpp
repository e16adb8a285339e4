// The one place that picks each stage's widest loop for the processor, up to
// the tier a run allows; every stage has a plain loop to fall back on.
#include "base/instruction_tier.h"
#include "convert/conversion_kernels.h"
#include "count/bit_planes_kernels.h"
#include "count/pair_counts_kernels.h"

namespace tavlo {

namespace {

// True when `widest` allows `tier` and the processor runs it.
bool Allows(InstructionTier widest, InstructionTier tier) {
    return widest >= tier && ProcessorRuns(tier);
}

}  // namespace

ConvertFunction PickConversion(InstructionTier widest) {
#if defined(__x86_64__)
    if (Allows(widest, InstructionTier::Avx2)) {
        return &ConvertAvx2;
    }
    if (Allows(widest, InstructionTier::Sse)) {
        return &ConvertSsse3;
    }
#else
    static_cast<void>(widest);
#endif
    return &ConvertPlain;
}

PlaneKernels PickPlaneKernels(InstructionTier widest) {
#if defined(__x86_64__)
    if (Allows(widest, InstructionTier::Avx2)) {
        return {&ScanAvx2, &PackAvx2};
    }
#else
    static_cast<void>(widest);
#endif
    return {&ScanPlain, &PackPlain};
}

Kernels PickCountKernels(InstructionTier widest) {
#if defined(__x86_64__)
    if (Allows(widest, InstructionTier::Avx512)) {
        return Avx512Kernels();
    }
    if (Allows(widest, InstructionTier::Avx2)) {
        return Avx2Kernels();
    }
    if (Allows(widest, InstructionTier::Sse)) {
        return PopcntKernels();
    }
#else
    static_cast<void>(widest);
#endif
    return PlainKernels();
}

}  // namespace tavlo
