// The kinds of picture a heatmap is written as, chosen by the file's name.
#pragma once

#include <optional>
#include <string>

namespace tavlo::plot {

enum class PictureFormat { Png, Svg, Pdf };

// The format for a name ending in ".png", ".svg" or ".pdf", in any case;
// none for any other name.
std::optional<PictureFormat> PictureFormatOf(const std::string& path);

}  // namespace tavlo::plot
