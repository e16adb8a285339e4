#include "pair_counts.h"

namespace tavlo {

struct PairCounter::Impl {
    const SiteMatrix& matrix;
};

PairCounter::PairCounter(const SiteMatrix& matrix, unsigned /*threads*/)
    : impl_(new Impl{matrix}) {}

PairCounter::~PairCounter() { delete impl_; }

PairCount CountPairPlain(const char* a, const char* b, std::size_t sites) {
    PairCount c;
    for (std::size_t i = 0; i < sites; ++i) {
        const bool commonGap = a[i] == '-' && b[i] == '-';
        c.compared += commonGap ? 0 : 1;
        c.diffs += a[i] != b[i] ? 1 : 0;
    }
    return c;
}

void PairCounter::countRows(std::size_t first, std::size_t last, std::vector<PairCount>& out) {
    const SiteMatrix& m = impl_->matrix;
    out.assign(TriangleOffset(first, last, 0), PairCount{});
    for (std::size_t e = first; e < last; ++e) {
        for (std::size_t j = 0; j < e; ++j) {
            out[TriangleOffset(first, e, j)] = CountPairPlain(m.row(e), m.row(j), m.siteCount());
        }
    }
}

}  // namespace tavlo
