/*
 * Picks the picture format from the ending of a path, compared in lower case.
 */
#include "picture_format.h"

#include <algorithm>
#include <cctype>

namespace tavlo::plot {

std::optional<PictureFormat> PictureFormatOf(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.find_last_of("/\\");
    // A dot before the last separator belongs to a directory: "run.png/matrix" has no ending.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return std::nullopt;
    }
    std::string ending = path.substr(dot + 1);
    // tolower is undefined for negative values, so each character passes as unsigned.
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ending == "png") {
        return PictureFormat::Png;
    }
    if (ending == "svg") {
        return PictureFormat::Svg;
    }
    if (ending == "pdf") {
        return PictureFormat::Pdf;
    }
    return std::nullopt;
}

}  // namespace tavlo::plot
