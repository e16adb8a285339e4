#include "viridis.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace tavlo::plot {

namespace {

// A degree-6 polynomial fit of the scale for each channel, lowest power
// first; it stays within about 1/255 of the published table.
constexpr std::array<std::array<double, 7>, 3> kFit = {{
    {0.2777273272234177, 0.1050930431085774, -0.3308618287255563, -4.634230498983486,
     6.228269936347081, 4.776384997670288, -5.435455855934631},
    {0.005407344544966578, 1.404613529898575, 0.214847559468213, -5.799100973351585,
     14.17993336680509, -13.74514537774601, 4.645852612178535},
    {0.3340998053353061, 1.384590162594685, 0.09509516302823659, -19.33244095627987,
     56.69055260068105, -65.35303263337234, 26.3124352495832},
}};

double Channel(const std::array<double, 7>& c, double t) {
    // Horner's rule, from the highest power down.
    double v = 0;
    for (std::size_t k = c.size(); k-- > 0;) {
        v = v * t + c[k];
    }
    return std::clamp(v, 0.0, 1.0);
}

}  // namespace

Colour Viridis(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {Channel(kFit[0], t), Channel(kFit[1], t), Channel(kFit[2], t)};
}

}  // namespace tavlo::plot
