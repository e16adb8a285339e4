#include "base/instruction_tier.h"

#include <array>
#include <cstddef>

#if defined(__x86_64__)
#include <cpuid.h>

#include <cstdint>
#endif

namespace tavlo {

namespace {

#if defined(__x86_64__)
// The register states that the system saves on a thread switch, from the
// XCR0 register; zero where the system does not say.
std::uint64_t SavedStates() {
    unsigned a = 0;
    unsigned b = 0;
    unsigned c = 0;
    unsigned d = 0;
    constexpr unsigned kOsSavesState = 1U << 27;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & kOsSavesState) == 0) {
        return 0;
    }
    unsigned low = 0;
    unsigned high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (std::uint64_t{high} << 32) | low;
}
#endif

bool AskProcessor(InstructionTier tier) {
#if defined(__x86_64__)
    constexpr std::uint64_t kVectorStates = 0x6;   // the SSE and AVX halves
    constexpr std::uint64_t kAvx512States = 0xe0;  // the mask and upper vector registers
    switch (tier) {
        case InstructionTier::Plain:
            return true;
        case InstructionTier::Sse:
            return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
        case InstructionTier::Avx2:
            return AskProcessor(InstructionTier::Sse) && __builtin_cpu_supports("avx2") &&
                   (SavedStates() & kVectorStates) == kVectorStates;
        case InstructionTier::Avx512: {
            const std::uint64_t both = kVectorStates | kAvx512States;
            return AskProcessor(InstructionTier::Avx2) && __builtin_cpu_supports("avx512f") &&
                   __builtin_cpu_supports("avx512vpopcntdq") && (SavedStates() & both) == both;
        }
    }
    return false;
#else
    return tier == InstructionTier::Plain;
#endif
}

}  // namespace

bool ProcessorRuns(InstructionTier tier) {
    // The answers stay the same while the process runs, and every piece of
    // a parallel conversion asks; in a virtual machine each cpuid is a trip
    // to the host.
    static const std::array<bool, 4> kRuns = {
        AskProcessor(InstructionTier::Plain), AskProcessor(InstructionTier::Sse),
        AskProcessor(InstructionTier::Avx2), AskProcessor(InstructionTier::Avx512)};
    const auto at = static_cast<std::size_t>(tier);
    return at < kRuns.size() && kRuns[at];
}

}  // namespace tavlo
