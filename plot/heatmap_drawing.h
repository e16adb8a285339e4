// Drawing a heatmap with Cairo: the square of cells, the names along both
// axes, the title, the colour bar with its ticks and the legend for NaN.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "cluster_order.h"
#include "picture_format.h"
#include "value_grid.h"

namespace tavlo::plot {

struct HeatmapText {
    std::string title;               // first line: the input and its taxa
    std::string subtitle;            // second line: the values, the site rule, how cells are made
    std::string scale;               // the colour bar's caption
    std::vector<std::string> names;  // in the picture's order
    // The clustering tree of a picture in its order, drawn to the left of
    // the square; none for the input's order.
    const ClusterTree* tree = nullptr;
};

// Where the parts of the picture go, in Cairo's units (pixels for PNG,
// points for SVG and PDF).
struct HeatmapGeometry {
    double left = 0;  // the square's top left corner
    double top = 0;
    double cell = 1;      // a cell's side
    bool names = false;   // names drawn along the axes
    double nameSize = 0;  // their font size
    int width = 0;        // the whole picture
    int height = 0;
    double textScale = 1;  // the title's, text's, bar's and margins' sizes times this
    double treeLeft = 0;   // the tree's root side and its leaves' side, where drawn
    double treeRight = 0;
};

// The names are drawn when they fit at 8 points or larger.
inline constexpr double kSmallestNameSize = 8;

HeatmapGeometry LayOutHeatmap(const ValueGrid& grid, const HeatmapText& text);

// A picture's size when asked for: the drawing is scaled as a whole to fit
// inside it, centred; 0 by 0 keeps the size that the layout gives.
struct PictureSize {
    int width = 0;
    int height = 0;
};

// Draws the picture and hands its bytes to `write`, which returns false
// once a write has failed. Returns the reason when it could not be made.
std::string DrawHeatmap(const ValueGrid& grid, const HeatmapText& text, PictureFormat format,
                        const std::function<bool(const char*, std::size_t)>& write,
                        PictureSize size = {});

}  // namespace tavlo::plot
