// The collected site characters of every taxon, filled by the conversion pass
// and compared by the distance pass.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavlo {

// Frees the cells of a SiteMatrix the way they were allocated.
struct SiteCellsDeleter {
    std::size_t bytes = 0;
    void operator()(char* cells) const;
};

// The collected site characters of every taxon: one contiguous block of
// rows() x stride() cells; row 0 is taxon 1, the reference. Only the first
// siteCount() cells of a row take part in the comparison.
class SiteMatrix {
public:
    // `rows` rows with room for the sites that the input likely holds; where
    // memory is short the room starts smaller and grows as sites are read.
    void reset(std::size_t rows, std::size_t expectedSites);
    // No rows yet, rows of exactly `sites` cells, and room for the rows that
    // the input likely holds, or fewer where memory is short.
    void resetRows(std::size_t likelyRows, std::size_t sites);
    // Makes room for sites [0, sites) in every row; the first `keep` cells of
    // every row are kept. Cells never written hold no defined value. Growing
    // the matrix past the memory that the system or the process's cgroup
    // has left throws NotEnoughMemory.
    void reserveSites(std::size_t sites, std::size_t keep);

    // Makes the matrix `rows` rows long, keeping the cells of the rows it
    // has: for inputs that tell their number of taxa only at their end.
    // Grows geometrically, so that adding rows one by one costs linear time.
    void resizeRows(std::size_t rows);

    // Up to `threads` threads (0: one per core) back the cells with memory
    // as soon as reset() sizes them, so that the reader, which fills them on
    // one thread, takes no page faults. One thread, the default, leaves the
    // faults to the reader.
    void useThreads(unsigned threads) { threads_ = threads; }

    // Gives the cells' memory back once nothing reads them any more: rows(),
    // siteCount(), labels and names stay, row() must not be called again.
    void releaseCells();

    // `rows` rows of `sites` sites and no cells: the names and counts of
    // taxa whose sites are held elsewhere (as differences, say); row() must
    // not be called.
    void holdNoCells(std::size_t rows, std::size_t sites) {
        releaseCells();
        rows_ = rows;
        siteCount_ = sites;
    }

    [[nodiscard]] std::size_t rows() const { return rows_; }
    [[nodiscard]] std::size_t stride() const { return stride_; }
    [[nodiscard]] std::size_t siteCount() const { return siteCount_; }
    void setSiteCount(std::size_t count) { siteCount_ = count; }

    [[nodiscard]] char* row(std::size_t r) { return cells_.get() + r * stride_; }
    [[nodiscard]] const char* row(std::size_t r) const { return cells_.get() + r * stride_; }

    // The first-block label of every taxon: its first 10 characters.
    std::vector<std::string> labels;
    // Every taxon's whole name, for the layouts and formats that have no
    // name width; empty where only the labels are known.
    std::vector<std::string> names;

    // The whole name of taxon `r`, or its label without padding.
    [[nodiscard]] std::string_view name(std::size_t r) const;

private:
    // The cells stay uninitialised so that a header that overstates the sites
    // costs address space, not memory.
    std::unique_ptr<char[], SiteCellsDeleter> cells_;
    std::size_t rows_ = 0;
    std::size_t rowCapacity_ = 0;  // rows the cells have room for
    std::size_t stride_ = 0;
    std::size_t siteCount_ = 0;
    std::size_t likelyBytes_ = 0;  // the whole matrix as the input's size suggests it
    unsigned threads_ = 1;

    void prefault();
    // Makes the cells `bytes` long, keeping what they hold.
    void growCells(std::size_t bytes);
};

}  // namespace tavlo
