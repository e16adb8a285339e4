#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cluster_order.h"
#include "heatmap.h"
#include "heatmap_drawing.h"
#include "picture_format.h"
#include "tavlo/status_text.h"
#include "tavlo/tavlo.h"
#include "value_grid.h"
#include "viridis.h"

namespace tavlo::plot {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as empty text, so callers must look for content rather than
// for the lack of it.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class HeatmapTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run side by side out of each other's
        // folder.
        dir_ = fs::temp_directory_path() /
               ("tavlo_heatmap_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A whole run of `input` with a heatmap of the given name.
    ProcessResult run(const std::string& input, const std::string& picture,
                      HeatmapOrder order = HeatmapOrder::Input, ProcessSettings settings = {}) {
        HeatmapRequest request;
        request.path = (dir_ / picture).string();
        // The format is dereferenced unchecked, so the picture name must have an ending that
        // PictureFormatOf knows.
        request.format = *PictureFormatOf(picture);
        request.order = order;
        request.inputName = input;
        request.settings = settings;
        // The heatmap must live until ProcessRun returns, because the run works with its value
        // file.
        Heatmap heatmap(request);
        FormatOptions formats;
        formats.valueFile = heatmap.valueFile();
        return ProcessRun((fs::path(TAVLO_TEST_DATA) / input).string(), (dir_ / "out").string(),
                          (dir_ / "dist").string(), settings, {}, formats);
    }

    fs::path dir_;
};

struct Pixel {
    int red;
    int green;
    int blue;
};

Pixel At(cairo_surface_t* png, double x, double y) {
    const unsigned char* data = cairo_image_surface_get_data(png);
    const int stride = cairo_image_surface_get_stride(png);
    // The pixel is a native-endian 32-bit word with red in bits 16 to 23, green in 8 to 15 and
    // blue in 0 to 7. Copying it out avoids an aliased read.
    std::uint32_t v = 0;
    std::memcpy(&v, data + static_cast<int>(y) * stride + static_cast<int>(x) * 4, 4);
    return {static_cast<int>((v >> 16U) & 255U), static_cast<int>((v >> 8U) & 255U),
            static_cast<int>(v & 255U)};
}

void ExpectColour(const Pixel& p, const Colour& c) {
    // Colour parts run from 0 to 1 and are scaled to bytes; the tolerance allows for rounding.
    EXPECT_NEAR(p.red, c.red * 255, 1.5);
    EXPECT_NEAR(p.green, c.green * 255, 1.5);
    EXPECT_NEAR(p.blue, c.blue * 255, 1.5);
}

// gaps.fa: A and B share no site that is not a common gap (NaN); C differs
// from both everywhere (1, the largest value); every taxon is 0 to itself.
TEST_F(HeatmapTest, PngReadBackHasItsSizeAndTheColoursOfKnownCells) {
    const ProcessResult r = run("gaps.fa", "heat.png");
    ASSERT_TRUE(r.ok) << OutcomeText(r, StatusForm::Dialog);
    cairo_surface_t* png = cairo_image_surface_create_from_png((dir_ / "heat.png").c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);

    ValueGrid grid(3, 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    grid.add(1, 0, nan);
    grid.add(2, 0, 1);
    grid.add(2, 1, 1);
    HeatmapText text;
    text.title = "gaps.fa (3 taxa)";
    text.subtitle = "p-distance, common gaps removed";
    text.scale = "p-distance";
    text.names = {"A", "B", "C"};
    const HeatmapGeometry g = LayOutHeatmap(grid, text);
    EXPECT_EQ(cairo_image_surface_get_width(png), g.width);
    EXPECT_EQ(cairo_image_surface_get_height(png), g.height);
    EXPECT_TRUE(g.names);
    // Row 2, column 0 gives x = left + 0.5 cells and y = top + 2.5 cells, well away from the
    // cell's edges.
    const auto centre = [&](int r, int c) {
        return At(png, g.left + (c + 0.5) * g.cell, g.top + (r + 0.5) * g.cell);
    };
    ExpectColour(centre(0, 0), Viridis(0));
    ExpectColour(centre(2, 0), Viridis(1));
    ExpectColour(centre(0, 2), Viridis(1));
    ExpectColour(centre(1, 0), kMissingColour);
    ExpectColour(centre(0, 1), kMissingColour);
    cairo_surface_destroy(png);
}

TEST_F(HeatmapTest, SvgAndPdfAreWrittenByTheirEnding) {
    ASSERT_TRUE(run("three.phy", "heat.svg").ok);
    ASSERT_TRUE(run("three.phy", "heat.PDF").ok);
    EXPECT_NE(Slurp(dir_ / "heat.svg").find("<svg"), std::string::npos);
    EXPECT_EQ(Slurp(dir_ / "heat.PDF").rfind("%PDF-", 0), 0U);
    // Refused are an unsupported ending, a name without a dot, and a dot that belongs to the
    // folder.
    EXPECT_FALSE(PictureFormatOf("heat.jpg"));
    EXPECT_FALSE(PictureFormatOf("png"));
    EXPECT_FALSE(PictureFormatOf("dir.png/heat"));
}

// Vector viewers show a seam between every two shapes filled side by side,
// so the colour bar is one gradient, not a stack of thin bands.
TEST_F(HeatmapTest, ColourBarIsOneGradient) {
    ASSERT_TRUE(run("three.phy", "heat.svg").ok);
    const std::string svg = Slurp(dir_ / "heat.svg");
    EXPECT_NE(svg.find("<linearGradient"), std::string::npos);
    std::size_t fills = 0;
    for (std::size_t at = svg.find("fill:rgb("); at != std::string::npos;
         at = svg.find("fill:rgb(", at + 1)) {
        ++fills;
    }
    // Three by three cells, the NaN legend, the frame and the text: far
    // fewer than a band for each of 256 steps.
    EXPECT_LT(fills, 100U) << fills << " plain fills";
}

// Past a square of 1024 units the text, bar and margins grow with it, so
// that a picture of thousands of taxa reads as well as a small one.
TEST(HeatmapLayout, TextGrowsWithALargeSquare) {
    HeatmapText text;
    text.title = "big.fa (3000 taxa)";
    text.subtitle = "p-distance, common gaps removed";
    text.scale = "p-distance";
    const ValueGrid small(100, 0);
    const HeatmapGeometry s = LayOutHeatmap(small, text);
    EXPECT_EQ(s.textScale, 1);
    const ValueGrid large(3000, 0);
    const HeatmapGeometry l = LayOutHeatmap(large, text);
    const double square = l.cell * 3000;
    EXPECT_DOUBLE_EQ(l.textScale, square / 1024);
    // The square takes the same share of the picture's width as at 1024.
    const ValueGrid screen(1024, 0);
    const HeatmapGeometry m = LayOutHeatmap(screen, text);
    EXPECT_NEAR(square / l.width, m.cell * 1024 / m.width, 0.01);
}

// A size asked for is the picture's size, whatever its taxa would take:
// the drawing is scaled to fit it.
TEST(HeatmapLayout, TakesTheSizeAskedFor) {
    HeatmapText text;
    text.title = "t (3 taxa)";
    text.names = {"A", "B", "C"};
    const ValueGrid grid(3, 0);
    for (const PictureSize size : {PictureSize{1920, 1080}, PictureSize{300, 900}}) {
        std::string png;
        const std::string problem = DrawHeatmap(
            grid, text, PictureFormat::Png,
            [&png](const char* data, std::size_t n) {
                png.append(data, n);
                return true;
            },
            size);
        ASSERT_EQ(problem, "");
        ASSERT_GE(png.size(), 24U);
        const auto big = [&png](std::size_t at) {
            std::uint32_t v = 0;
            for (std::size_t i = 0; i < 4; ++i) {
                v = v << 8U | static_cast<unsigned char>(png[at + i]);
            }
            return static_cast<int>(v);
        };
        EXPECT_EQ(big(16), size.width);
        EXPECT_EQ(big(20), size.height);
    }
}

// The subtitle names what is drawn: the model and form of the values, the
// site rules as the statistics file names them, and a limit that the
// picture does not apply.
TEST(HeatmapSubtitle, NamesTheValuesTheRulesAndTheLimit) {
    struct Case {
        SiteRules rules;
        SiteDeletion deletion;
        bool percent;
        bool limited;
        const char* subtitle;
    };
    const Case cases[] = {
        {{}, SiteDeletion::Pairwise, false, false, "p-distance, common gaps removed"},
        {{false, SiteDrop::NonAcgt, DistanceModel::K2p},
         SiteDeletion::Pairwise,
         false,
         false,
         "Kimura 2-parameter distance, sites with other than A, C, G, T or U in either taxon "
         "removed; case ignored"},
        {{true, SiteDrop::AnyGap, DistanceModel::P},
         SiteDeletion::Complete,
         true,
         true,
         "p-distance (%), sites with a gap in either taxon removed; case ignored, complete "
         "deletion; every pair drawn, beyond the limit too"},
        {{false, SiteDrop::None, DistanceModel::Jc69},
         SiteDeletion::Pairwise,
         true,
         false,
         "Jukes-Cantor distance (%), every site compared, common gaps included; case ignored"},
    };
    for (const Case& c : cases) {
        HeatmapRequest request;
        request.rules = c.rules;
        request.deletion = c.deletion;
        request.settings.asPercent = c.percent;
        request.limited = c.limited;
        EXPECT_EQ(ValuesSubtitle(request), c.subtitle);
    }
    // Gamma rates are named with their shape, and only for a model they change.
    HeatmapRequest request;
    request.settings.gamma = 0.25;
    request.rules.model = DistanceModel::Jc69;
    EXPECT_EQ(ValuesSubtitle(request),
              "Jukes-Cantor distance with gamma rates (alpha 0.25), common gaps removed; case "
              "ignored");
    request.rules.model = DistanceModel::P;
    EXPECT_EQ(ValuesSubtitle(request), "p-distance, common gaps removed");
    request.settings.value = PairValueKind::Differences;
    EXPECT_EQ(ValuesSubtitle(request), "differences, common gaps removed");
}

TEST_F(HeatmapTest, RefusedRunLeavesNoPicture) {
    const ProcessResult r = run("unequal.fa", "heat.png");
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(fs::exists(dir_ / "heat.png"));
    EXPECT_FALSE(fs::exists(dir_ / "dist"));
}

// Two tight pairs, interleaved in the input: A with C, B with D.
TEST(ClusterOrder, PutsCloseTaxaTogether) {
    // Rows of the lower triangle: B-A; C-A C-B; D-A D-B D-C.
    const std::vector<float> lower = {0.9F, 0.1F, 0.8F, 0.7F, 0.2F, 0.95F};
    // A-C (0.1) and B-D (0.2) are the closest pairs, hence 0, 2 and then 1, 3.
    EXPECT_EQ(ClusterOrder(4, lower), (std::vector<std::size_t>{0, 2, 1, 3}));
    // A NaN is farther than every value: E stays last.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> withMissing = {0.1F, nan, nan};
    EXPECT_EQ(ClusterOrder(3, withMissing), (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(ClusterOrder(1, {}), (std::vector<std::size_t>{0}));
}

// The tree behind the order, as the dendrogram draws it: A and C join at
// 0.1, B and D at 0.2, and the two pairs at the mean of their four
// distances.
TEST(ClusterOrder, TreeHoldsEveryMergeAtItsAverageDistance) {
    const std::vector<float> lower = {0.9F, 0.1F, 0.8F, 0.7F, 0.2F, 0.95F};
    const ClusterTree tree = ClusterTreeOf(4, lower);
    EXPECT_EQ(tree.order, ClusterOrder(4, lower));
    ASSERT_EQ(tree.merges.size(), 3U);
    std::vector<std::pair<std::set<std::size_t>, double>> merges;
    std::vector<std::set<std::size_t>> below(4);
    for (std::size_t t = 0; t < 4; ++t) {
        below[t] = {t};
    }
    for (const ClusterTree::Merge& m : tree.merges) {
        std::set<std::size_t> joined = below[m.left];
        joined.insert(below[m.right].begin(), below[m.right].end());
        below.push_back(joined);
        merges.emplace_back(joined, m.height);
    }
    std::sort(merges.begin(), merges.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_EQ(merges[0].first, (std::set<std::size_t>{0, 2}));
    EXPECT_NEAR(merges[0].second, 0.1, 1e-6);
    EXPECT_EQ(merges[1].first, (std::set<std::size_t>{1, 3}));
    EXPECT_NEAR(merges[1].second, 0.2, 1e-6);
    EXPECT_EQ(merges[2].first.size(), 4U);
    EXPECT_NEAR(merges[2].second, (0.9 + 0.7 + 0.8 + 0.95) / 4, 1e-6);
    // The picture makes room for it to the left of the names.
    HeatmapText text;
    text.names = {"A", "C", "B", "D"};
    const ValueGrid grid(4, 0);
    const HeatmapGeometry without = LayOutHeatmap(grid, text);
    text.tree = &tree;
    const HeatmapGeometry with = LayOutHeatmap(grid, text);
    EXPECT_GT(with.treeRight, with.treeLeft);
    EXPECT_LT(with.treeRight, with.left);
    EXPECT_GT(with.left, without.left);
}

TEST(ClusterOrder, RefusedPastItsTaxa) {
    HeatmapRequest request;
    request.order = HeatmapOrder::Cluster;
    Heatmap heatmap(request);
    const std::string problem = heatmap.begin(std::vector<std::string>(kMaxClusterTaxa + 1, "x"));
    EXPECT_NE(problem.find("at most 5000 taxa, found 5001"), std::string::npos) << problem;
}

TEST(ValueGrid, AveragesBlocksPastTheCellBudget) {
    const std::size_t taxa = kMaxCellsPerSide * 2;
    ValueGrid grid(taxa, 0);
    EXPECT_TRUE(grid.averaged());
    EXPECT_EQ(grid.side(), kMaxCellsPerSide);
    EXPECT_EQ(grid.blockTaxa(), 2U);
    // Taxa 2 and 3 make row 1, taxa 0 and 1 row 0: cell (1, 0) averages
    // four pairs, the diagonal cell (0, 0) one pair and two taxa to themselves.
    grid.add(2, 0, 1);
    grid.add(2, 1, 2);
    grid.add(3, 0, 3);
    grid.add(3, 1, 4);
    grid.add(1, 0, 3);
    // (1 + 2 + 3 + 4) / 4 = 2.5, and the mirrored cell gives the same.
    EXPECT_DOUBLE_EQ(grid.cell(1, 0), 2.5);
    EXPECT_DOUBLE_EQ(grid.cell(0, 1), 2.5);
    // (3 + 0 + 0) / 3 = 1: the pair counts once, not once for each direction.
    EXPECT_DOUBLE_EQ(grid.cell(0, 0), 1);
    // No value was added to this block, so it is missing rather than 0.
    EXPECT_TRUE(std::isnan(grid.cell(2, 0)));
}

}  // namespace
}  // namespace tavlo::plot
