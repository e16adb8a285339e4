/*
 * Lays out the heatmap and draws it with Cairo as PNG, SVG or PDF. LayOutHeatmap measures the
 * texts on a scratch surface and fixes all positions in a HeatmapGeometry; DrawHeatmap fits that
 * layout to a requested size, opens the surface for the format and lets DrawAll paint the parts
 * from the geometry. Layout and drawing both take ticks, square and bar height from MeasureParts,
 * so that they agree. SVG and PDF reach the caller's write function through WriteChunk as Cairo
 * produces them, while a PNG is encoded after the drawing is done. Errors come back as text, and
 * an empty string means success.
 */
#include "heatmap_drawing.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>

#include "png_writer.h"
#include "viridis.h"

namespace tavlo::plot {

namespace {

// These sizes are in layout units and are multiplied by textScale wherever they are used, so a new
// use must do the same in both layout and drawing.
constexpr double kMargin = 16;
constexpr double kTitleSize = 14;
constexpr double kTextSize = 11;
constexpr double kBarGap = 20;
constexpr double kBarWidth = 18;
constexpr double kTickLength = 5;
constexpr double kSmallestBar = 160;
// The width of the clustering tree beside the square, before textScale.
constexpr double kTreeWidth = 120;
// The side of the square up to which the text keeps its sizes.
constexpr double kReadableSquare = 1024;
// Below this many cells a side, SVG and PDF get one rectangle a cell;
// above, one picture of the cells, which viewers open faster.
constexpr std::size_t kMostVectorCells = 256;
constexpr const char* kFont = "DejaVu Sans";

// Cairo objects are counted by reference; these deleters drop the one reference that the create
// call handed over, on early returns too.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

void UseFont(cairo_t* cr, double size, bool bold = false) {
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

// Measures in the font last set on the context, so UseFont must come first. The advance, unlike
// the ink width, includes the space around the letters.
double TextWidth(cairo_t* cr, const std::string& text) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    return e.x_advance;
}

struct Tick {
    double value;
    std::string label;
};

// Round values across [low, high]: steps of 1, 2 or 5 times a power of ten,
// about five of them.
std::vector<Tick> Ticks(double low, double high) {
    // Equal ends would put a zero into the logarithm below. The negated test also catches NaN, and
    // one tick is given instead.
    if (!(high > low)) {
        char label[64];
        std::snprintf(label, sizeof label, "%g", low);
        return {{low, label}};
    }
    // For 0 to 0.2 the raw step is 0.04 and the power 0.01, so 5 is the first factor that fits and
    // the step is 0.05. For 0 to 0.37 the raw step of 0.074 is above 0.05, no factor fits, and the
    // step stays at ten times the power, 0.1.
    const double raw = (high - low) / 5;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power * 10;
    for (const double f : {1.0, 2.0, 5.0}) {
        if (raw <= power * f) {
            step = power * f;
            break;
        }
    }
    // A step of 0.05 needs two decimals, a step of 20 none. The small addend keeps a power of ten
    // whose logarithm comes out just below a whole number from gaining a decimal.
    const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    std::vector<Tick> ticks;
    // Each tick is a whole multiple of the step, so rounding errors do not add up. The tolerances
    // keep a tick that falls on either end of the range.
    for (double k = std::ceil(low / step - 1e-9); k * step <= high + step * 1e-9; k += 1) {
        const double v = k * step;
        char label[64];
        // A tick at zero is written without a sign.
        std::snprintf(label, sizeof label, "%.*f", decimals, std::fabs(v) < step * 1e-9 ? 0.0 : v);
        ticks.push_back({v, label});
    }
    return ticks;
}

// The scale in steps far finer than the eye tells apart, packed as Cairo's
// RGB24 pixels, so that a large grid does not evaluate the scale per cell.
class PixelScale {
public:
    explicit PixelScale(const ValueGrid::Range& range) : range_(range) {
        const auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(v * 255)); };
        for (std::size_t i = 0; i < kSteps; ++i) {
            const Colour k = Viridis(static_cast<double>(i) / (kSteps - 1));
            table_[i] = (byte(k.red) << 16U) | (byte(k.green) << 8U) | byte(k.blue);
        }
        missing_ = (byte(kMissingColour.red) << 16U) | (byte(kMissingColour.green) << 8U) |
                   byte(kMissingColour.blue);
    }
    [[nodiscard]] std::uint32_t operator()(double v) const {
        // NaN must be caught before the clamp and the rounding, which would make no valid index of
        // it.
        if (std::isnan(v)) {
            return missing_;
        }
        const double span = range_.highest - range_.lowest;
        // With a range of 0 to 0.5, the value 0.25 gives t = 0.5 and entry 2048 of 0 to 4095. When
        // all values are equal, the lowest colour is used.
        const double t = span > 0 ? std::clamp((v - range_.lowest) / span, 0.0, 1.0) : 0;
        return table_[static_cast<std::size_t>(std::lround(t * (kSteps - 1)))];
    }

private:
    static constexpr std::size_t kSteps = 4096;
    ValueGrid::Range range_;
    std::array<std::uint32_t, kSteps> table_{};
    std::uint32_t missing_ = 0;
};

// The same mapping as PixelScale but without the table, for cells drawn as single rectangles.
Colour CellColour(double v, const ValueGrid::Range& range) {
    if (std::isnan(v)) {
        return kMissingColour;
    }
    const double span = range.highest - range.lowest;
    return Viridis(span > 0 ? (v - range.lowest) / span : 0);
}

void SetColour(cairo_t* cr, const Colour& c) { cairo_set_source_rgb(cr, c.red, c.green, c.blue); }

const std::string kMissingLegend = "NaN: no sites compared";

struct Parts {
    std::vector<Tick> ticks;
    double tickWidth = 0;
    double barHeight = 0;
    double square = 0;
};

// Needs cell and textScale already set in the geometry. It leaves the context in the plain text
// font, so callers set their own font afterwards.
Parts MeasureParts(cairo_t* cr, const ValueGrid& grid, const HeatmapGeometry& g) {
    Parts p;
    const ValueGrid::Range range = grid.range();
    p.ticks = Ticks(range.lowest, range.highest);
    UseFont(cr, (kTextSize * g.textScale));
    for (const Tick& t : p.ticks) {
        p.tickWidth = std::max(p.tickWidth, TextWidth(cr, t.label));
    }
    p.square = g.cell * static_cast<double>(grid.side());
    // The bar keeps a readable height beside a small grid: 3 cells of 40 make a square of 120, but
    // the bar is 160 high.
    p.barHeight = std::max(p.square, (kSmallestBar * g.textScale));
    return p;
}

void DrawCells(cairo_t* cr, const ValueGrid& grid, const HeatmapGeometry& g, PictureFormat format) {
    const ValueGrid::Range range = grid.range();
    const std::size_t side = grid.side();
    if (format != PictureFormat::Png && side <= kMostVectorCells) {
        for (std::size_t r = 0; r < side; ++r) {
            for (std::size_t c = 0; c < side; ++c) {
                SetColour(cr, CellColour(grid.cell(r, c), range));
                cairo_rectangle(cr, g.left + static_cast<double>(c) * g.cell,
                                g.top + static_cast<double>(r) * g.cell, g.cell, g.cell);
                cairo_fill(cr);
            }
        }
        return;
    }
    // One pixel stands for one cell here; the scaling further down brings the image to the size of
    // the square.
    const int n = static_cast<int>(side);
    const Surface cells(cairo_image_surface_create(CAIRO_FORMAT_RGB24, n, n));
    // Cairo requires a flush before its pixels are touched directly, and a mark as dirty
    // afterwards, or it may work from stale contents.
    cairo_surface_flush(cells.get());
    unsigned char* data = cairo_image_surface_get_data(cells.get());
    const int stride = cairo_image_surface_get_stride(cells.get());
    const auto scale = std::make_unique<PixelScale>(range);
    for (int r = 0; r < n; ++r) {
        // The stride counts bytes and may include padding, so the row is found on the byte pointer
        // before the cast to pixels.
        auto* row =
            reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(r) * stride);
        for (int c = 0; c < n; ++c) {
            row[c] = (*scale)(grid.cell(static_cast<std::size_t>(r), static_cast<std::size_t>(c)));
        }
    }
    cairo_surface_mark_dirty(cells.get());
    cairo_save(cr);
    cairo_translate(cr, g.left, g.top);
    cairo_scale(cr, g.cell, g.cell);
    cairo_set_source_surface(cr, cells.get(), 0, 0);
    // The filter belongs to the source pattern, so it is set after the source. Nearest keeps the
    // cell edges sharp where the default would blend neighbouring cells.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, n, n);
    cairo_fill(cr);
    cairo_restore(cr);
}

// Name i belongs to row and column i, which holds only while a cell is a single taxon; the layout
// turns names off for averaged grids.
void DrawNames(cairo_t* cr, const HeatmapText& text, const HeatmapGeometry& g) {
    UseFont(cr, g.nameSize);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (std::size_t i = 0; i < text.names.size(); ++i) {
        const std::string& name = text.names[i];
        const double middle = (static_cast<double>(i) + 0.5) * g.cell;
        // The name ends 4 units left of the square. A third of the font size below the middle puts
        // the baseline where the letters look centred on the row.
        cairo_move_to(cr, g.left - 4 - TextWidth(cr, name), g.top + middle + g.nameSize / 3);
        cairo_show_text(cr, name.c_str());
        cairo_save(cr);
        // The start point is set before the rotation, while the coordinates are still those of the
        // page. The quarter turn then makes the text run upwards from just above the square.
        cairo_move_to(cr, g.left + middle + g.nameSize / 3, g.top - 4);
        cairo_rotate(cr, -std::numbers::pi / 2);
        cairo_show_text(cr, name.c_str());
        cairo_restore(cr);
    }
}

void DrawScale(cairo_t* cr, const ValueGrid& grid, const HeatmapText& text,
               const HeatmapGeometry& g, const Parts& p) {
    const ValueGrid::Range range = grid.range();
    const double x = g.left + p.square + (kBarGap * g.textScale);
    const double y = g.top;
    // One gradient, not a stack of thin rectangles, whose antialiased edges
    // showed as stripes; the top of the bar is the largest value.
    constexpr int kStops = 64;
    // The gradient runs from the bottom to the top, so offset 0, the lowest value, lies at the
    // bottom.
    cairo_pattern_t* bar = cairo_pattern_create_linear(x, y + p.barHeight, x, y);
    for (int s = 0; s <= kStops; ++s) {
        const double at = static_cast<double>(s) / kStops;
        const Colour c = Viridis(at);
        cairo_pattern_add_color_stop_rgb(bar, at, c.red, c.green, c.blue);
    }
    cairo_set_source(cr, bar);
    cairo_rectangle(cr, x, y, (kBarWidth * g.textScale), p.barHeight);
    cairo_fill(cr);
    // This drops only the reference made here; the context keeps its own until another source is
    // set.
    cairo_pattern_destroy(bar);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, x, y, (kBarWidth * g.textScale), p.barHeight);
    cairo_stroke(cr);
    UseFont(cr, (kTextSize * g.textScale));
    const double span = range.highest - range.lowest;
    for (const Tick& t : p.ticks) {
        // In a range of 0 to 0.4, the tick at 0.1 sits a quarter of the way up. With no span the
        // single tick sits at the bottom.
        const double at = span > 0 ? (t.value - range.lowest) / span : 0;
        const double ty = y + p.barHeight * (1 - at);
        cairo_move_to(cr, x + (kBarWidth * g.textScale), ty);
        cairo_line_to(cr, x + (kBarWidth * g.textScale) + (kTickLength * g.textScale), ty);
        cairo_stroke(cr);
        cairo_move_to(cr, x + (kBarWidth * g.textScale) + (kTickLength * g.textScale) + 3,
                      ty + (kTextSize * g.textScale) / 3);
        cairo_show_text(cr, t.label.c_str());
    }
    const double below = y + p.barHeight + 2 * (kTextSize * g.textScale);
    cairo_move_to(cr, x, below);
    cairo_show_text(cr, text.scale.c_str());
    const double legend = below + (kTextSize * g.textScale);
    SetColour(cr, kMissingColour);
    cairo_rectangle(cr, x, legend, (kBarWidth * g.textScale), (kTextSize * g.textScale));
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, x + (kBarWidth * g.textScale) + 6, legend + (kTextSize * g.textScale) - 1);
    cairo_show_text(cr, kMissingLegend.c_str());
}

// The tree as elbows: each merge a vertical line across its two children
// at its height, the root at the left and the leaves at the rows' middles.
void DrawTree(cairo_t* cr, const ClusterTree& tree, const HeatmapGeometry& g, double square) {
    const std::size_t n = tree.order.size();
    // The arrays below are indexed by node number, so a tree without exactly n - 1 merges is not
    // drawn.
    if (n < 2 || tree.merges.size() != n - 1) {
        return;
    }
    double highest = 0;
    for (const ClusterTree::Merge& m : tree.merges) {
        highest = std::max(highest, m.height);
    }
    const double span = g.treeRight - g.treeLeft;
    // The greatest height lies at treeLeft and height 0 at treeRight; half the greatest height
    // falls midway. If all heights are 0, everything stays at the right edge and nothing is
    // divided by zero.
    const auto xOf = [&](double height) {
        return highest > 0 ? g.treeRight - span * height / highest : g.treeRight;
    };
    // Nodes 0 to n - 1 are the taxa and the n - 1 merges follow. Leaves keep the right edge as
    // their x.
    std::vector<double> x(2 * n - 1, g.treeRight);
    std::vector<double> y(2 * n - 1, 0);
    for (std::size_t p = 0; p < n; ++p) {
        // The row height is the square divided by the taxa, not the cell size, because a cell of
        // an averaged grid covers several taxa. Four taxa in a square of 160 lie at 20, 60, 100
        // and 140 below the top.
        y[tree.order[p]] = g.top + (static_cast<double>(p) + 0.5) * square / static_cast<double>(n);
    }
    cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
    cairo_set_line_width(cr, std::max(0.5, 0.75 * g.textScale));
    // ClusterTreeOf lists children before the merge that joins them, so both ends are already
    // placed when a merge is reached.
    for (std::size_t k = 0; k < tree.merges.size(); ++k) {
        const ClusterTree::Merge& m = tree.merges[k];
        const std::size_t at = n + k;
        x[at] = xOf(m.height);
        y[at] = (y[m.left] + y[m.right]) / 2;
        cairo_move_to(cr, x[m.left], y[m.left]);
        cairo_line_to(cr, x[at], y[m.left]);
        cairo_line_to(cr, x[at], y[m.right]);
        cairo_line_to(cr, x[m.right], y[m.right]);
        cairo_stroke(cr);
    }
}

void DrawAll(cairo_t* cr, const ValueGrid& grid, const HeatmapText& text, const HeatmapGeometry& g,
             PictureFormat format) {
    // Measured again on the target context, before any painting, as the measuring changes the
    // font.
    const Parts p = MeasureParts(cr, grid, g);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    UseFont(cr, (kTitleSize * g.textScale), true);
    cairo_move_to(cr, (kMargin * g.textScale),
                  (kMargin * g.textScale) + (kTitleSize * g.textScale));
    cairo_show_text(cr, text.title.c_str());
    UseFont(cr, (kTextSize * g.textScale));
    cairo_move_to(
        cr, (kMargin * g.textScale),
        (kMargin * g.textScale) + (kTitleSize * g.textScale) + 6 + (kTextSize * g.textScale));
    cairo_show_text(cr, text.subtitle.c_str());
    DrawCells(cr, grid, g, format);
    if (text.tree != nullptr) {
        DrawTree(cr, *text.tree, g, p.square);
    }
    if (g.names) {
        DrawNames(cr, text, g);
    }
    DrawScale(cr, grid, text, g, p);
}

// Called by Cairo with the pointer given at surface creation. A false from the writer becomes an
// error status that stays on the surface, where DrawHeatmap finds it after finishing.
cairo_status_t WriteChunk(void* closure, const unsigned char* data, unsigned int length) {
    const auto& write = *static_cast<const std::function<bool(const char*, std::size_t)>*>(closure);
    return write(reinterpret_cast<const char*>(data), length) ? CAIRO_STATUS_SUCCESS
                                                              : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

HeatmapGeometry LayOutHeatmap(const ValueGrid& grid, const HeatmapText& text) {
    HeatmapGeometry g;
    // An empty grid counts as one cell, which keeps the division below defined.
    const std::size_t side = std::max<std::size_t>(grid.side(), 1);
    // Whole units a cell: 3 cells are held to 40, 100 cells get 10, and 2000 cells are raised to
    // 1, which makes a square of 2000 and a textScale of about 1.95.
    g.cell = std::clamp(std::floor(1024.0 / static_cast<double>(side)), 1.0, 40.0);
    // Text, bar and margins grow with a square larger than a screen's, so
    // that the picture reads as well on a slide or in print.
    g.textScale = std::max(1.0, g.cell * static_cast<double>(side) / kReadableSquare);
    // Names take at most four fifths of a cell so that neighbours do not touch: a cell of 10 gives
    // size 8.
    g.nameSize = std::min(kTextSize, std::floor(g.cell * 0.8));
    g.names = !grid.averaged() && g.nameSize >= kSmallestNameSize;
    // Texts can only be measured on a context, so a one-pixel surface serves before the real size
    // is known.
    const Surface scratch(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
    const Context cr(cairo_create(scratch.get()));
    double nameRoom = 0;
    if (g.names) {
        UseFont(cr.get(), g.nameSize);
        for (const std::string& name : text.names) {
            nameRoom = std::max(nameRoom, TextWidth(cr.get(), name));
        }
        nameRoom += 8;
    }
    const double titleRoom = (kTitleSize * g.textScale) + 6 + (kTextSize * g.textScale) + 14;
    const double treeRoom = text.tree != nullptr ? kTreeWidth * g.textScale : 0;
    g.treeLeft = kMargin * g.textScale;
    // The root starts at the margin and the leaves end 6 scaled units before the room for the
    // names.
    g.treeRight = g.treeLeft + treeRoom - (text.tree != nullptr ? 6 * g.textScale : 0);
    g.left = (kMargin * g.textScale) + treeRoom + nameRoom;
    g.top = (kMargin * g.textScale) + titleRoom + nameRoom;
    const Parts p = MeasureParts(cr.get(), grid, g);
    UseFont(cr.get(), (kTextSize * g.textScale));
    const double scaleWidth =
        std::max({(kBarWidth * g.textScale) + (kTickLength * g.textScale) + 3 + p.tickWidth,
                  TextWidth(cr.get(), text.scale),
                  (kBarWidth * g.textScale) + 6 + TextWidth(cr.get(), kMissingLegend)});
    double width =
        g.left + p.square + (kBarGap * g.textScale) + scaleWidth + (kMargin * g.textScale);
    // A long subtitle or title may be wider than the square and scale together, so each can widen
    // the picture. The title is measured in bold, as it is drawn.
    width = std::max(width, (kMargin * g.textScale) * 2 + TextWidth(cr.get(), text.subtitle));
    UseFont(cr.get(), (kTitleSize * g.textScale), true);
    width = std::max(width, (kMargin * g.textScale) * 2 + TextWidth(cr.get(), text.title));
    const double height = g.top +
                          std::max(p.square, p.barHeight + 3 * (kTextSize * g.textScale) + 4) +
                          (kMargin * g.textScale);
    g.width = static_cast<int>(std::ceil(width));
    g.height = static_cast<int>(std::ceil(height));
    return g;
}

std::string DrawHeatmap(const ValueGrid& grid, const HeatmapText& text, PictureFormat format,
                        const std::function<bool(const char*, std::size_t)>& write,
                        PictureSize size) {
    HeatmapGeometry g = LayOutHeatmap(grid, text);
    double zoom = 1;
    double shiftX = 0;
    double shiftY = 0;
    if (size.width > 0 && size.height > 0) {
        // The smaller ratio keeps the proportions and the spare room is split evenly. A layout of
        // 800 by 600 in 1600 by 900 gets zoom 1.5 and a shift of 200 to the right. The shifts need
        // the laid-out size, so they come before it is overwritten.
        zoom = std::min(static_cast<double>(size.width) / g.width,
                        static_cast<double>(size.height) / g.height);
        shiftX = (size.width - zoom * g.width) / 2;
        shiftY = (size.height - zoom * g.height) / 2;
        g.width = size.width;
        g.height = size.height;
    }
    // Cairo takes a plain void pointer; WriteChunk restores the const, so the function is not
    // changed through it.
    auto* closure = const_cast<std::function<bool(const char*, std::size_t)>*>(&write);
    Surface surface;
    switch (format) {
        case PictureFormat::Png:
            surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, g.width, g.height));
            break;
        case PictureFormat::Svg:
            surface.reset(
                cairo_svg_surface_create_for_stream(WriteChunk, closure, g.width, g.height));
            break;
        case PictureFormat::Pdf:
            surface.reset(
                cairo_pdf_surface_create_for_stream(WriteChunk, closure, g.width, g.height));
            break;
    }
    // Cairo returns an object in an error state rather than null, so the status tells whether
    // creation worked.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return cairo_status_to_string(cairo_surface_status(surface.get()));
    }
    {
        const Context cr(cairo_create(surface.get()));
        // The whole surface is painted white before the shift and zoom, so that the spare room at
        // the sides is white too.
        cairo_set_source_rgb(cr.get(), 1, 1, 1);
        cairo_paint(cr.get());
        cairo_translate(cr.get(), shiftX, shiftY);
        cairo_scale(cr.get(), zoom, zoom);
        DrawAll(cr.get(), grid, text, g, format);
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
            return cairo_status_to_string(cairo_status(cr.get()));
        }
    }
    if (format == PictureFormat::Png) {
        return WritePng(surface.get(), write);
    }
    // Stream surfaces may hold back output until they are finished, so a failed write can show
    // only now; the status must be read after this call.
    cairo_surface_finish(surface.get());
    const cairo_status_t status = cairo_surface_status(surface.get());
    return status == CAIRO_STATUS_SUCCESS ? std::string() : cairo_status_to_string(status);
}

}  // namespace tavlo::plot
