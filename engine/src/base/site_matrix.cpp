#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "base/large_block.h"
#include "base/memory_room.h"
#include "base/parallel_for.h"
#include "base/site_matrix.h"

namespace tavlo {

void SiteCellsDeleter::operator()(char* cells) const { FreeLarge(cells, bytes); }

void SiteMatrix::reset(std::size_t rows, std::size_t expectedSites) {
    rows_ = rows;
    rowCapacity_ = rows;
    stride_ = 0;
    siteCount_ = 0;
    cells_.reset();
    labels.clear();
    likelyBytes_ = 0;
    if (rows > 0 && expectedSites <= SIZE_MAX / rows) {
        likelyBytes_ = rows * expectedSites;
        expectedSites = std::min(expectedSites, AffordableBytes(likelyBytes_) / rows);
    }
    names.clear();
    // A line goes into its row whole before its blanks are dropped, so the
    // last line of a row needs room past the sites for its blanks and digits.
    // Without it a row of a multiple of 64 sites would be grown, and the
    // whole matrix copied, at the last block.
    constexpr std::size_t kLastLineRoom = 128;
    reserveSites(expectedSites > 0 ? expectedSites + kLastLineRoom : 0, 0);
    prefault();
}

void SiteMatrix::releaseCells() {
    cells_.reset();
    rowCapacity_ = 0;
    stride_ = 0;
}

void SiteMatrix::resetRows(std::size_t likelyRows, std::size_t sites) {
    const std::size_t stride = std::max<std::size_t>((sites + 63) & ~std::size_t{63}, 64);
    std::size_t rows = std::max<std::size_t>(likelyRows, 1);
    if (rows <= SIZE_MAX / stride) {
        rows = std::max<std::size_t>(1, std::min(rows, AffordableBytes(rows * stride) / stride));
    }
    const std::size_t likely = likelyRows <= SIZE_MAX / stride ? likelyRows * stride : SIZE_MAX;
    reset(rows, 0);
    likelyBytes_ = likely;
    rows_ = 0;
    reserveSites(sites, 0);
}

void SiteMatrix::prefault() {
    // Fresh memory costs its page faults once, wherever they are taken; on
    // many threads at once they are off the reader's path. Only reset()
    // asks: its room is what the input's size says will be filled, while
    // the rows that resetRows() guesses may never all be.
    constexpr std::size_t kPiece = std::size_t{2} << 20;
    const unsigned threads = ResolveThreads(threads_);
    const std::size_t bytes = rowCapacity_ * stride_;
    if (threads <= 1 || bytes < 4 * kPiece) {
        return;
    }
    char* cells = cells_.get();
    ParallelFor(threads, (bytes + kPiece - 1) / kPiece, [&](std::size_t k) {
        PrefaultLarge(cells + k * kPiece, std::min(kPiece, bytes - k * kPiece));
    });
}

void SiteMatrix::reserveSites(std::size_t sites, std::size_t keep) {
    if (sites <= stride_ && cells_ != nullptr) {
        return;
    }
    // Grow geometrically so that a file whose header understates its sites
    // still fills the matrix in amortised linear time.
    std::size_t stride = std::max(sites, stride_ + stride_ / 2);
    stride = (stride + 63) & ~std::size_t{63};
    if (stride != 0 && rowCapacity_ > SIZE_MAX / stride) {
        throw std::bad_alloc();
    }
    std::size_t bytes = rowCapacity_ * stride;
    // Where the step ahead does not fit, the sites asked for still may.
    if (stride > sites && AffordableBytes(bytes) < bytes) {
        stride = (sites + 63) & ~std::size_t{63};
        bytes = rowCapacity_ * stride;
    }
    growCells(bytes);
    // The rows move apart within the grown block, the last first, so that
    // no row is written over before it has moved.
    keep = std::min(keep, stride_);
    char* cells = cells_.get();
    for (std::size_t r = rows_; r-- > 1 && keep > 0;) {
        std::memmove(cells + r * stride, cells + r * stride_, keep);
    }
    stride_ = stride;
}

void SiteMatrix::growCells(std::size_t bytes) {
    // Filling a matrix of hundreds of megabytes spends much of its time in
    // page faults, which the large block keeps few. It grows without a copy
    // beside it where the system allows, so a stream whose matrix grows
    // with every block needs its room once, not twice.
    const std::size_t held = cells_ != nullptr ? cells_.get_deleter().bytes : 0;
    CheckMemoryGrowth(bytes, likelyBytes_, held);
    char* grown = static_cast<char*>(GrowLarge(cells_.get(), held, bytes));
    static_cast<void>(cells_.release());
    cells_ = std::unique_ptr<char[], SiteCellsDeleter>(grown, SiteCellsDeleter{bytes});
}

void SiteMatrix::resizeRows(std::size_t rows) {
    if (rows <= rowCapacity_) {
        rows_ = rows;
        return;
    }
    std::size_t capacity = std::max(rows, rowCapacity_ + rowCapacity_ / 2 + 8);
    if (stride_ != 0 && capacity > SIZE_MAX / stride_) {
        throw std::bad_alloc();
    }
    std::size_t bytes = capacity * stride_;
    if (capacity > rows && AffordableBytes(bytes) < bytes) {
        capacity = rows;
        bytes = capacity * stride_;
    }
    growCells(bytes);
    rowCapacity_ = capacity;
    rows_ = rows;
}

std::string_view SiteMatrix::name(std::size_t r) const {
    if (r < names.size()) {
        return names[r];
    }
    const std::string_view label = labels[r];
    const std::size_t end = label.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : label.substr(0, end + 1);
}

}  // namespace tavlo
