#include "value_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavlo::plot {

ValueGrid::ValueGrid(std::size_t taxa, double self, const std::vector<std::size_t>& order)
    : taxa_(taxa),
      side_(std::min(taxa, kMaxCellsPerSide)),
      blockOf_(taxa),
      sums_(side_ * (side_ + 1) / 2) {
    for (std::size_t p = 0; p < taxa; ++p) {
        blockOf_[order.empty() ? p : order[p]] = p * side_ / taxa;
    }
    // A taxon against itself, which the matrix does not hold.
    for (std::size_t t = 0; t < taxa; ++t) {
        Sum& s = sums_[index(blockOf_[t], blockOf_[t])];
        s.total += static_cast<float>(self);
        ++s.count;
    }
}

std::size_t ValueGrid::index(std::size_t r, std::size_t c) const {
    if (r < c) {
        std::swap(r, c);
    }
    return r * (r + 1) / 2 + c;
}

void ValueGrid::add(std::size_t e, std::size_t j, double value) {
    if (std::isnan(value)) {
        return;
    }
    Sum& s = sums_[index(blockOf_[e], blockOf_[j])];
    // A block off the diagonal holds each pair once, as the cell above it
    // does; one on the diagonal holds them once as well, beside the taxa
    // against themselves.
    s.total += static_cast<float>(value);
    ++s.count;
}

double ValueGrid::cell(std::size_t r, std::size_t c) const {
    const Sum& s = sums_[index(r, c)];
    if (s.count == 0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return static_cast<double>(s.total) / s.count;
}

ValueGrid::Range ValueGrid::range() const {
    Range r{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
            false};
    for (const Sum& s : sums_) {
        if (s.count == 0) {
            r.anyMissing = true;
        } else {
            const double v = static_cast<double>(s.total) / s.count;
            r.lowest = std::min(r.lowest, v);
            r.highest = std::max(r.highest, v);
        }
    }
    if (r.lowest > r.highest) {
        r.lowest = r.highest = 0;
    }
    return r;
}

}  // namespace tavlo::plot
