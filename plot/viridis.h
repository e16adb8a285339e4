// The viridis colour scale: perceptually uniform, readable in grey and by
// most colour-blind readers.
#pragma once

namespace tavlo::plot {

struct Colour {
    double red = 0;
    double green = 0;
    double blue = 0;
};

// The colour at `t` from 0 (dark blue-violet) to 1 (yellow); `t` outside
// that range is taken as its nearer end.
Colour Viridis(double t);

// The colour of a cell whose value is NaN: a neutral grey that the scale
// never reaches.
inline constexpr Colour kMissingColour{0.62, 0.62, 0.62};

}  // namespace tavlo::plot
