#include <algorithm>
#include <cstring>

#include "tavlo/tavlo.h"

namespace tavlo {

void SiteMatrix::reset(std::size_t rows, std::size_t expectedSites) {
    rows_ = rows;
    stride_ = 0;
    siteCount_ = 0;
    cells_.clear();
    labels.clear();
    reserveSites(expectedSites);
}

void SiteMatrix::reserveSites(std::size_t sites) {
    if (sites <= stride_) {
        return;
    }
    // Grow geometrically so that a file whose header understates its sites
    // still fills the matrix in amortised linear time.
    std::size_t stride = std::max(sites, stride_ + stride_ / 2);
    stride = (stride + 63) & ~std::size_t{63};
    std::vector<char> grown(rows_ * stride, '\0');
    for (std::size_t r = 0; r < rows_ && stride_ > 0; ++r) {
        std::memcpy(grown.data() + r * stride, cells_.data() + r * stride_, stride_);
    }
    cells_.swap(grown);
    stride_ = stride;
}

}  // namespace tavlo
