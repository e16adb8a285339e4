// The tile kernels with the processor's popcount instruction.
#include "count/pair_counts_kernels.h"

namespace tavlo {

namespace {

// The same code for processors with a popcount instruction; without one,
// each popcount is spelt out in a dozen instructions.
template <unsigned P, Count C>
[[gnu::target("popcnt")]] void PopcntRows(const RowJob* jobs, unsigned later) {
    ScalarRows<P, C>(jobs, later);
}

template <unsigned P, Count C>
struct Popcnt {
    static void Run(const RowJob* jobs, unsigned later) { PopcntRows<P, C>(jobs, later); }
};

}  // namespace

Kernels PopcntKernels() { return KernelsOf<Popcnt>(PlaneCounts{}); }

}  // namespace tavlo
