#include "count/pair_counts.h"
#include "plain_counts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "printed_names.h"
#include "tavlo/tavlo.h"

namespace tavlo {
namespace {

enum class Alphabet {
    Dna,          // ACGT only
    DnaGaps,      // ACGT, scattered gaps, columns of gaps in every row, runs of gaps
    SparseGaps,   // ACGT, gap runs in a few places shared by some rows, one lone gap
    OneLetter,    // a single character and gaps
    SiteChars,    // all 78 site characters; row 0 also has spaces and dots
    Planes7Edge,  // 127 distinct bytes and '-': the most that 7 planes hold
    Planes8,      // one byte more, so 8 planes
    AllBytes,     // all 256 byte values
};

struct Case {
    const char* name;
    std::size_t rows;
    std::size_t sites;
    Alphabet alphabet;
    int planes;  // expected; kAnyPlanes: not checked
};

constexpr int kAnyPlanes = -1;

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string AlphabetOf(Alphabet a) {
    std::string s;
    switch (a) {
        case Alphabet::Dna:
            return "ACGT";
        case Alphabet::DnaGaps:
            return "ACGT-";
        case Alphabet::SparseGaps:
            return "ACGT";
        case Alphabet::OneLetter:
            return "A-";
        case Alphabet::SiteChars:
            for (int c = 45; c <= 122; ++c) {
                s += static_cast<char>(c);
            }
            return s;
        case Alphabet::Planes7Edge:
        case Alphabet::Planes8:
            for (int c = 0; c < (a == Alphabet::Planes8 ? 128 : 127); ++c) {
                s += static_cast<char>(c == 45 ? 200 : c);
            }
            s += '-';
            return s;
        case Alphabet::AllBytes:
            for (int c = 0; c < 256; ++c) {
                s += static_cast<char>(c);
            }
            return s;
    }
    return s;
}

// Rows are noisy copies of one ancestor, so pairs range from near-identical
// to unrelated; the cells past the site count hold junk that must not count.
SiteMatrix MakeMatrix(const Case& c) {
    std::mt19937_64 rng(c.rows * 7919 + c.sites);
    const std::string letters = AlphabetOf(c.alphabet);
    std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> junk(0, 255);

    SiteMatrix m;
    m.reset(c.rows, c.sites);
    m.setSiteCount(c.sites);
    // The ancestor starts with every letter once, so all of them are in use.
    std::string ancestor(c.sites, 'A');
    for (std::size_t i = 0; i < c.sites; ++i) {
        ancestor[i] = i < letters.size() ? letters[i] : letters[pick(rng)];
    }
    for (std::size_t r = 0; r < c.rows; ++r) {
        char* row = m.row(r);
        const int noise = static_cast<int>(r * 37 % 101);
        for (std::size_t i = 0; i < c.sites; ++i) {
            row[i] = percent(rng) < noise ? letters[pick(rng)] : ancestor[i];
            if (c.alphabet == Alphabet::DnaGaps && (i % 13 == 5 || (i / 50) % 9 == r % 9)) {
                row[i] = '-';
            }
            // Runs of 30 at every 700th site, each in every third row, and a
            // gap of its own in row 2, which no other row shares.
            const std::size_t run = i / 700;
            if (c.alphabet == Alphabet::SparseGaps &&
                (((run + r) % 3 == 0 && i % 700 >= 100 + r % 5 && i % 700 < 130 + r % 5) ||
                 (r == 2 && i == 1000))) {
                row[i] = '-';
            }
            if (c.alphabet == Alphabet::SiteChars && r == 0 && i % 11 == 3) {
                row[i] = i % 2 == 0 ? ' ' : '.';
            }
        }
        for (std::size_t i = c.sites; i < m.stride(); ++i) {
            row[i] = static_cast<char>(junk(rng));
        }
    }
    return m;
}

std::vector<PairCount> PlainCounts(const SiteMatrix& m) {
    std::vector<PairCount> out;
    for (std::size_t e = 0; e < m.rows(); ++e) {
        for (std::size_t j = 0; j < e; ++j) {
            out.push_back(CountPairPlain(m.row(e), m.row(j), m.siteCount()));
        }
    }
    return out;
}

class PairCounterTest : public testing::TestWithParam<std::tuple<Case, unsigned, InstructionTier>> {
};

TEST_P(PairCounterTest, EqualsPlainLoopWholeAndInBlocks) {
    const auto& [c, threads, tier] = GetParam();
    if (!ProcessorRuns(tier)) {
        GTEST_SKIP() << "the processor lacks the " << TierName(tier) << " instructions";
    }
    const SiteMatrix m = MakeMatrix(c);
    const std::vector<PairCount> expected = PlainCounts(m);

    // On several threads, no work is too small to share out, and tiles of
    // five rows (four earlier rows a group, and one more) give even small
    // cases several tiles to share.
    const Spreading everyCountThreaded{0, 0, 5};
    PairCounter counter(m, threads, tier, threads > 1 ? everyCountThreaded : Spreading{});
    if (c.planes != kAnyPlanes) {
        EXPECT_EQ(static_cast<int>(counter.planes()), c.planes);
    }

    PairCounts whole;
    counter.countRows(0, c.rows, whole);
    ASSERT_EQ(whole.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        ASSERT_EQ(whole[k], expected[k]) << "pair " << k;
    }

    // Blocks of uneven size, as the distance pass asks for them.
    const std::vector<std::size_t> cuts{0, c.rows / 3, c.rows / 3 + 1, c.rows};
    PairCounts block;
    for (std::size_t b = 0; b + 1 < cuts.size(); ++b) {
        counter.countRows(cuts[b], cuts[b + 1], block);
        const std::size_t base = TriangleOffset(0, cuts[b], 0);
        ASSERT_EQ(block.size(), TriangleOffset(cuts[b], cuts[b + 1], 0));
        for (std::size_t k = 0; k < block.size(); ++k) {
            ASSERT_EQ(block[k], expected[base + k]) << "block " << b << " pair " << k;
        }
    }

    // Two sets of rows, every pair between them and none within either:
    // later rows [cut, rows) against earlier rows [1, cut).
    const std::size_t cut = std::max<std::size_t>(c.rows / 3, 1);
    PairCounts rectangle;
    counter.countRectangle(cut, c.rows, 1, cut, rectangle);
    ASSERT_EQ(rectangle.size(), (c.rows - cut) * (cut - 1));
    for (std::size_t j = 1; j < cut; ++j) {
        for (std::size_t e = cut; e < c.rows; ++e) {
            ASSERT_EQ(rectangle[RectangleOffset(cut, 1, c.rows - cut, e, j)],
                      expected[TriangleOffset(0, e, j)])
                << "pair " << e << ", " << j << " of the rectangle";
        }
    }
}

// Site counts sit around word (64), eight-word (512) and tile chunk (16384
// sites at 2 planes, 10752 at 3, 4608 at 7, 4096 at 8) edges; row counts
// around the pairs of later rows, the groups of 4 earlier rows and tiles of
// 16, 32 and 64 rows (one thread takes 64 from 256 rows on).
const Case kCases[] = {
    {"NoSites", 5, 0, Alphabet::Dna, 1},
    {"OneRow", 1, 100, Alphabet::Dna, 2},
    {"OneSite", 6, 1, Alphabet::DnaGaps, kAnyPlanes},
    {"DnaWordMinus1", 9, 63, Alphabet::Dna, 2},
    {"DnaWord", 9, 64, Alphabet::Dna, 2},
    {"DnaWordPlus1", 9, 65, Alphabet::Dna, 2},
    {"DnaTileRows", 17, 200, Alphabet::Dna, 2},
    {"GapsSevenWords", 10, 448, Alphabet::DnaGaps, 3},
    {"GapsEightWordsPlus1", 10, 513, Alphabet::DnaGaps, 3},
    {"DnaChunkEdge", 10, 16385, Alphabet::Dna, 2},
    {"GapsTileRows", 33, 130, Alphabet::DnaGaps, 3},
    {"GapsChunkEdge", 37, 10753, Alphabet::DnaGaps, 3},
    // Gaps in every word: the gap plane's chunks (131072 sites) end here too.
    {"GapsPlaneChunkEdge", 9, 131073, Alphabet::DnaGaps, 3},
    {"SparseGaps", 35, 5000, Alphabet::SparseGaps, 3},
    {"GapsTile64Rows", 260, 700, Alphabet::DnaGaps, 3},
    {"OneLetter", 12, 700, Alphabet::OneLetter, 1},
    {"SiteChars", 34, 1000, Alphabet::SiteChars, 7},
    {"Planes7Edge", 11, 18689, Alphabet::Planes7Edge, 7},
    {"Planes7ChunkEdge", 11, 4609, Alphabet::Planes7Edge, 7},
    {"Planes8ChunkEdge", 11, 4097, Alphabet::Planes8, 8},
    {"AllBytes", 9, 1000, Alphabet::AllBytes, 8},
    // Large enough to be spread over threads (the last also for recoding).
    {"GapsThreaded", 70, 30001, Alphabet::DnaGaps, 3},
    {"AllBytesThreaded", 70, 30000, Alphabet::AllBytes, 8},
    {"SiteCharsThreaded", 140, 30000, Alphabet::SiteChars, 7},
};

INSTANTIATE_TEST_SUITE_P(Kernel, PairCounterTest,
                         testing::Combine(testing::ValuesIn(kCases), testing::Values(1U, 2U, 7U),
                                          testing::ValuesIn(kAllTiers)),
                         [](const testing::TestParamInfo<PairCounterTest::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param)) + "threads_" +
                                    TierName(std::get<2>(info.param));
                         });

TEST(RowBlockEnd, BlocksAreAsLargeAsAllowedAndCoverAllRows) {
    // 591 rows hold the most pairs that one block of counts takes.
    for (const std::size_t rows : {0, 1, 2, 17, 591, 592, 10000, 30000}) {
        std::size_t first = 0;
        while (first < rows) {
            const std::size_t last = RowBlockEnd(first, rows);
            ASSERT_GE(last, std::min(rows, first + kLeastBlockRows));
            ASSERT_LE(last, rows);
            const bool fewest = last == std::min(rows, first + kLeastBlockRows);
            EXPECT_TRUE(fewest || TriangleOffset(first, last, 0) <= kPairsPerBlock);
            EXPECT_TRUE(last == rows || TriangleOffset(first, last + 1, 0) > kPairsPerBlock);
            first = last;
        }
    }
    // Rows with more earlier rows than a block holds come the fewest rows at
    // a time.
    EXPECT_EQ(RowBlockEnd(5'000'000, 9'000'000), 5'000'000U + kLeastBlockRows);
    EXPECT_EQ(RowBlockEnd(5'000'000, 5'000'003), 5'000'003U);
}

}  // namespace
}  // namespace tavlo
