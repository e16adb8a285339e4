// Writes a Cairo image surface as PNG through libpng at its fastest
// compression and without row filters: a heatmap has few distinct colours,
// which that setting packs nearly as well as the thorough ones, in a
// fraction of their time (Cairo's own PNG writer has no such setting).
#pragma once

#include <cairo.h>

#include <cstddef>
#include <functional>
#include <string>

namespace tavlo::plot {

// Writes an RGB24 surface; returns the reason when it failed.
std::string WritePng(cairo_surface_t* surface,
                     const std::function<bool(const char*, std::size_t)>& write);

}  // namespace tavlo::plot
