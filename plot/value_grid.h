// The cells of a heatmap: the matrix's values, averaged into blocks of taxa
// when there are more taxa than cells may be drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavlo::plot {

// The most cells a side of the picture draws.
inline constexpr std::size_t kMaxCellsPerSide = 4096;

class ValueGrid {
public:
    // A grid for `taxa` taxa with `self` as every taxon's value against
    // itself. Position p of the picture shows taxon order[p]; an empty order
    // is the input order.
    ValueGrid(std::size_t taxa, double self, const std::vector<std::size_t>& order = {});

    // Adds the value of the pair (e, j) of input taxa, e != j; NaN adds nothing
    // but is remembered.
    void add(std::size_t e, std::size_t j, double value);

    [[nodiscard]] std::size_t side() const { return side_; }
    [[nodiscard]] std::size_t taxa() const { return taxa_; }
    // True when a cell stands for more than one taxon on a side.
    [[nodiscard]] bool averaged() const { return side_ < taxa_; }
    // The most taxa one cell stands for along a side.
    [[nodiscard]] std::size_t blockTaxa() const { return (taxa_ + side_ - 1) / side_; }
    // The mean value of the cell in row r and column c; NaN when every pair
    // it stands for is NaN.
    [[nodiscard]] double cell(std::size_t r, std::size_t c) const;
    struct Range {
        double lowest = 0;
        double highest = 0;
        bool anyMissing = false;  // some cell is NaN
    };
    // The smallest and largest values of the cells, once all were added.
    [[nodiscard]] Range range() const;

private:
    struct Sum {
        float total = 0;
        std::uint32_t count = 0;
    };
    [[nodiscard]] std::size_t index(std::size_t r, std::size_t c) const;

    std::size_t taxa_;
    std::size_t side_;
    std::vector<std::size_t> blockOf_;  // input taxon -> row of the grid
    std::vector<Sum> sums_;             // lower triangle of the grid, diagonal included
};

}  // namespace tavlo::plot
