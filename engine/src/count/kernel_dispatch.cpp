// The one place that asks the processor what it runs and picks each stage's
// widest loop for it; every stage has a plain loop to fall back on.
#include "convert/conversion_kernels.h"
#include "count/bit_planes_kernels.h"
#include "count/pair_counts_kernels.h"

namespace tavlo {

ConvertFunction PickConversion(ConversionLoops widest) {
#if defined(__x86_64__)
    const bool ssse3 = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
    if (widest >= ConversionLoops::ThirtyTwo && ssse3 && __builtin_cpu_supports("avx2")) {
        return &ConvertAvx2;
    }
    if (widest >= ConversionLoops::Sixteen && ssse3) {
        return &ConvertSsse3;
    }
#else
    static_cast<void>(widest);
#endif
    return &ConvertPlain;
}

PlaneKernels PickPlaneKernels(bool plain) {
#if defined(__x86_64__)
    if (!plain && __builtin_cpu_supports("avx2")) {
        return {&ScanAvx2, &PackAvx2};
    }
#else
    static_cast<void>(plain);
#endif
    return {&ScanPlain, &PackPlain};
}

Kernels PickCountKernels(KernelPath path) {
#if defined(__x86_64__)
    const bool popcnt = __builtin_cpu_supports("popcnt");
    if (path == KernelPath::Best && popcnt && __builtin_cpu_supports("avx2")) {
        return Avx2Kernels();
    }
    if (path != KernelPath::Portable && popcnt) {
        return PopcntKernels();
    }
#else
    static_cast<void>(path);
#endif
    return PlainKernels();
}

}  // namespace tavlo
