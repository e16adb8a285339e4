// A heatmap of the distance matrix as a further result file of a run: the
// engine hands it the values, and it draws the picture at the end.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "heatmap_drawing.h"
#include "picture_format.h"
#include "tavlo/tavlo.h"
#include "value_grid.h"

namespace tavlo::plot {

enum class HeatmapOrder {
    Input,    // the taxa as the input lists them
    Cluster,  // the leaves of the average-linkage tree
};

struct HeatmapRequest {
    std::string path;
    PictureFormat format = PictureFormat::Png;
    HeatmapOrder order = HeatmapOrder::Input;
    std::string inputName;  // as the title shows it
    ProcessSettings settings;
    // What the values are, for the subtitle: the rules and model of the
    // run, and whether the matrix file keeps only the pairs within a limit
    // (the picture shows every pair all the same).
    SiteRules rules;
    SiteDeletion deletion = SiteDeletion::Pairwise;
    bool limited = false;
    PictureSize size;  // 0 by 0: as the layout gives
};

class Heatmap {
public:
    explicit Heatmap(HeatmapRequest request);
    // The file for FormatOptions::valueFile; it refers to this heatmap,
    // which must outlive the run.
    ValueFile valueFile();

    // The steps that the engine calls, open for tests.
    std::string begin(const std::vector<std::string>& names);
    void row(std::size_t e, const double* values);
    std::string finish(const std::function<bool(const char*, std::size_t)>& write);

private:
    [[nodiscard]] double self() const;
    HeatmapRequest request_;
    std::vector<std::string> names_;
    std::vector<float> lower_;  // every value, kept for clustering only
    std::unique_ptr<ValueGrid> grid_;
};

// The name of the values in the form of the settings, as the picture shows it.
std::string ValueFormName(const ProcessSettings& settings, DistanceModel model = DistanceModel::P);
// The subtitle's account of what was compared and drawn.
std::string ValuesSubtitle(const HeatmapRequest& request);

}  // namespace tavlo::plot
