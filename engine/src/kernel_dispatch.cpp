// The one place that asks the processor what it runs and picks each stage's
// widest loop for it; every stage has a plain loop to fall back on.
#include "conversion_kernels.h"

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

}  // namespace tavlo
