/*
 * Collects the values of a run row by row and turns them into one picture at the end. The engine
 * reaches a Heatmap through the callbacks of valueFile: begin once with the names, row for the
 * values, then finish. In input order the values go straight into the grid; in cluster order they
 * wait in lower_, since a taxon's place is known only after the last one. Whether grid_ is set
 * tells row and finish which way was taken.
 */
#include "heatmap.h"

#include <array>
#include <charconv>
#include <utility>

#include "cluster_order.h"
#include "heatmap_drawing.h"

namespace tavlo::plot {

std::string ValueFormName(const ProcessSettings& settings, DistanceModel model) {
    if (settings.value == PairValueKind::Differences) {
        return "differences";
    }
    // Similarity is tested before the model, so its name never mentions one.
    if (settings.asSimilarity) {
        return settings.asPercent ? "similarity (%)" : "similarity (1 - p)";
    }
    std::string name = "p-distance";
    if (model == DistanceModel::Jc69) {
        name = "Jukes-Cantor distance";
    } else if (model == DistanceModel::K2p) {
        name = "Kimura 2-parameter distance";
    }
    return settings.asPercent ? name + " (%)" : name;
}

std::string ValuesSubtitle(const HeatmapRequest& request) {
    std::string text = ValueFormName(request.settings, request.rules.model);
    if (request.settings.gamma > 0 && request.rules.model != DistanceModel::P &&
        request.settings.value == PairValueKind::Model) {
        // The shortest text that reads back as the shape: the one given.
        std::array<char, 32> shape{};
        // to_chars writes no terminating null, so the string below is cut at the returned end.
        const auto end =
            std::to_chars(shape.data(), shape.data() + shape.size(), request.settings.gamma).ptr;
        text += " with gamma rates (alpha " + std::string(shape.data(), end) + ")";
    }
    text += ", " + SiteRulesText(request.rules);
    if (request.deletion == SiteDeletion::Complete) {
        text += ", complete deletion";
    }
    if (request.limited) {
        text += "; every pair drawn, beyond the limit too";
    }
    return text;
}

Heatmap::Heatmap(HeatmapRequest request) : request_(std::move(request)) {}

ValueFile Heatmap::valueFile() {
    ValueFile f;
    f.path = request_.path;
    f.role = "heatmap file";
    // The callbacks hold a bare pointer to this heatmap, so it must neither move nor die while the
    // ValueFile is in use.
    f.begin = [this](const std::vector<std::string>& names) { return begin(names); };
    f.row = [this](std::size_t e, const double* values) { row(e, values); };
    f.finish = [this](const std::function<bool(const char*, std::size_t)>& write) {
        return finish(write);
    };
    return f;
}

// The value of a taxon against itself: 0 for distances, 1 or 100 for similarities.
double Heatmap::self() const {
    if (!request_.settings.asSimilarity) {
        return 0;
    }
    return request_.settings.asPercent ? 100 : 1;
}

// Returns an error text, or an empty string when the run may go on.
std::string Heatmap::begin(const std::vector<std::string>& names) {
    names_ = names;
    const std::size_t n = names.size();
    if (request_.order == HeatmapOrder::Cluster) {
        if (n > kMaxClusterTaxa) {
            return "ordering by clusters takes at most " + std::to_string(kMaxClusterTaxa) +
                   " taxa, found " + std::to_string(n) + "; leave out --heatmap-order cluster";
        }
        // One float a pair: 5000 taxa make 12,497,500 values, about 50 MB.
        lower_.reserve(n * (n - 1) / 2);
    } else {
        grid_ = std::make_unique<ValueGrid>(n, self());
    }
    return {};
}

void Heatmap::row(std::size_t e, const double* values) {
    if (grid_) {
        for (std::size_t j = 0; j < e; ++j) {
            grid_->add(e, j, values[j]);
        }
    } else {
        for (std::size_t j = 0; j < e; ++j) {
            // Values are only appended, so rows must come in rising order for finish to find them
            // by index.
            lower_.push_back(static_cast<float>(values[j]));
        }
    }
}

std::string Heatmap::finish(const std::function<bool(const char*, std::size_t)>& write) {
    const std::size_t n = names_.size();
    std::vector<std::size_t> order;
    ClusterTree tree;
    if (!grid_) {
        // Similarities cluster as their distance from a taxon to itself.
        std::vector<float> distances = lower_;
        if (request_.settings.asSimilarity) {
            for (float& v : distances) {
                // A similarity of 98.5 percent becomes a distance of 1.5; NaN stays NaN and is
                // left to the clustering. Only this copy is turned round, and the grid below still
                // gets the values as they came.
                v = static_cast<float>(self()) - v;
            }
        }
        tree = ClusterTreeOf(n, distances);
        order = tree.order;
        distances = {};
        grid_ = std::make_unique<ValueGrid>(n, self(), order);
        for (std::size_t e = 1; e < n; ++e) {
            for (std::size_t j = 0; j < e; ++j) {
                // Row e starts after the 1 + 2 + ... + (e - 1) values before it, so row 3 starts
                // at index 3.
                grid_->add(e, j, lower_[e * (e - 1) / 2 + j]);
            }
        }
        lower_ = {};
    }
    HeatmapText text;
    text.title = (request_.inputName == "-" ? std::string("standard input") : request_.inputName) +
                 " (" + std::to_string(n) + (n == 1 ? " taxon)" : " taxa)");
    text.subtitle = ValuesSubtitle(request_);
    if (request_.order == HeatmapOrder::Cluster) {
        text.subtitle += ", ordered by average-linkage clustering";
    }
    if (grid_->averaged()) {
        const std::string k = std::to_string(grid_->blockTaxa());
        text.subtitle += "; each cell the mean of a block of up to " + k + " x " + k + " taxa";
    }
    text.scale = ValueFormName(request_.settings, request_.rules.model);
    // A single taxon has no merges and so gets no tree. The pointer refers to the local above,
    // which lives until DrawHeatmap has returned.
    if (!tree.merges.empty()) {
        text.tree = &tree;
    }
    text.names.reserve(n);
    for (std::size_t p = 0; p < n; ++p) {
        // An empty order means input order; otherwise position p shows taxon order[p].
        text.names.push_back(names_[order.empty() ? p : order[p]]);
    }
    return DrawHeatmap(*grid_, text, request_.format, write, request_.size);
}

}  // namespace tavlo::plot
