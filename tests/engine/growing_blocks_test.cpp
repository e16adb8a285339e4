#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "base/memory_room.h"
#include "base/site_matrix.h"
#include "platform/large_memory.h"
#include "tavlo/status_text.h"
#include "tavlo/tavlo.h"

namespace tavlo {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

char CellAt(std::size_t row, std::size_t site) {
    return static_cast<char>('A' + (row * 7 + site * 3) % 26);
}

// A block keeps what it held across every kind of growth: small to small,
// small to mapped, mapped to a larger mapping (moved or grown in place).
TEST(GrowingBlocks, GrowLargeKeepsTheBytesItHeld) {
    const std::vector<std::vector<std::size_t>> steps = {
        {100, 4000}, {4000, 3 * kMiB}, {3 * kMiB, 9 * kMiB, 40 * kMiB}};
    for (const std::vector<std::size_t>& sizes : steps) {
        char* block = static_cast<char*>(AllocateLarge(sizes.front()));
        for (std::size_t i = 0; i < sizes.front(); ++i) {
            block[i] = CellAt(i, 0);
        }
        for (std::size_t k = 1; k < sizes.size(); ++k) {
            block = static_cast<char*>(GrowLarge(block, sizes[k - 1], sizes[k]));
            // The new part is writable to its last byte.
            std::memset(block + sizes[k - 1], 'x', sizes[k] - sizes[k - 1]);
        }
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < sizes.front(); ++i) {
            wrong += block[i] != CellAt(i, 0) ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0U) << "from " << sizes.front() << " to " << sizes.back();
        FreeLarge(block, sizes.back());
    }
}

// Rows move apart as the sites outgrow the stride, and more rows are added,
// as an input read from a pipe makes its matrix grow: every row keeps the
// cells it had, however far the stride grows at a step.
TEST(GrowingBlocks, SiteMatrixKeepsEveryRowAsItGrows) {
    struct Case {
        const char* name;
        std::size_t rows;
        std::vector<std::size_t> sites;  // reserved one after the other
    };
    const std::vector<Case> cases = {
        {"small steps", 5, {10, 100, 200, 300}},
        {"a step past the rows' old places", 40, {64, 20000}},
        {"mapped blocks", 30, {70000, 150000, 400000}},
    };
    for (const Case& c : cases) {
        SiteMatrix matrix;
        matrix.reset(c.rows, 0);
        std::size_t filled = 0;
        for (const std::size_t sites : c.sites) {
            matrix.reserveSites(sites, filled);
            for (std::size_t r = 0; r < c.rows; ++r) {
                for (std::size_t s = filled; s < sites; ++s) {
                    matrix.row(r)[s] = CellAt(r, s);
                }
            }
            filled = sites;
        }
        matrix.resizeRows(c.rows * 3);
        std::size_t wrong = 0;
        for (std::size_t r = 0; r < c.rows; ++r) {
            for (std::size_t s = 0; s < filled; ++s) {
                wrong += matrix.row(r)[s] != CellAt(r, s) ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0U) << c.name;
    }
}

// A refusal while a line was read names it; one that came for no line
// keeps the text without it.
TEST(GrowingBlocks, NotEnoughMemoryNamesTheLine) {
    NotEnoughMemory e(std::size_t{1500} * 1000 * 1000, std::size_t{400} * 1000 * 1000);
    e.atLine(7);
    e.atLine(9);  // the line that the block's owner named first stands
    EXPECT_EQ(e.line(), 7U);
    StatusMessage m{StatusKind::NotEnoughRoom};
    m.file = {"infile", "/data/in.phy"};
    m.number = static_cast<long long>(e.needed());
    m.otherNumber = static_cast<long long>(e.available());
    m.line = e.line();
    m.alternative = true;
    EXPECT_EQ(MessageText(m, StatusForm::CommandLine),
              "Error: not enough memory: infile /data/in.phy, line 7, needs about 1.5 GB, 0.4 GB "
              "available. No file was changed.");
    m.alternative = false;
    EXPECT_EQ(MessageText(m, StatusForm::CommandLine),
              "Error: not enough memory: infile /data/in.phy needs about 1.5 GB, 0.4 GB "
              "available. No file was changed.");
}

}  // namespace
}  // namespace tavlo
