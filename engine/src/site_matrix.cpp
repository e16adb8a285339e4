#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "tavlo/tavlo.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace tavlo {

namespace {

// Large matrices come straight from the system in huge pages where it has
// them: filling a matrix of hundreds of megabytes otherwise spends much of
// its time in page faults.
char* AllocateCells(std::size_t bytes) {
#ifdef __linux__
    if (bytes >= (std::size_t{1} << 21)) {
        void* p =
            ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            throw std::bad_alloc();
        }
        ::madvise(p, bytes, MADV_HUGEPAGE);
        return static_cast<char*>(p);
    }
#endif
    return new char[std::max<std::size_t>(bytes, 1)];
}

}  // namespace

void SiteCellsDeleter::operator()(char* cells) const {
#ifdef __linux__
    if (bytes >= (std::size_t{1} << 21)) {
        ::munmap(cells, bytes);
        return;
    }
#endif
    delete[] cells;
}

void SiteMatrix::reset(std::size_t rows, std::size_t expectedSites) {
    rows_ = rows;
    stride_ = 0;
    siteCount_ = 0;
    cells_.reset();
    labels.clear();
    reserveSites(expectedSites, 0);
}

void SiteMatrix::reserveSites(std::size_t sites, std::size_t keep) {
    if (sites <= stride_ && cells_ != nullptr) {
        return;
    }
    // Grow geometrically so that a file whose header understates its sites
    // still fills the matrix in amortised linear time.
    std::size_t stride = std::max(sites, stride_ + stride_ / 2);
    stride = (stride + 63) & ~std::size_t{63};
    if (stride != 0 && rows_ > SIZE_MAX / stride) {
        throw std::bad_alloc();
    }
    const std::size_t bytes = rows_ * stride;
    std::unique_ptr<char[], SiteCellsDeleter> grown(AllocateCells(bytes), SiteCellsDeleter{bytes});
    keep = std::min(keep, stride_);
    for (std::size_t r = 0; r < rows_ && keep > 0; ++r) {
        std::memcpy(grown.get() + r * stride, cells_.get() + r * stride_, keep);
    }
    cells_ = std::move(grown);
    stride_ = stride;
}

}  // namespace tavlo
