#include "convert/parallel_interleaved.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/interleaved_writer.h"

namespace tavlo {
namespace {

// A matrix of `taxa` rows of `sites` sites, every tenth taxon agreeing with
// the first, so that the point form has dots to write.
void Fill(SiteMatrix& matrix, std::size_t taxa, std::size_t sites) {
    static constexpr char kBases[] = "ACGT-N";
    matrix.reset(taxa, sites);
    matrix.setSiteCount(sites);
    for (std::size_t t = 0; t < taxa; ++t) {
        char* row = matrix.row(t);
        for (std::size_t s = 0; s < sites; ++s) {
            row[s] = kBases[(s * 7 + (t % 10 == 0 ? 0 : t * s / 3)) % 6];
        }
        std::string label = "T" + std::to_string(t + 1);
        label.resize(10, ' ');
        matrix.labels.push_back(label);
    }
}

std::string Written(const SiteMatrix& matrix, ConversionMode mode, unsigned threads) {
    std::string text;
    TextWriter out;
    out.attachMemory(&text);
    if (threads == 1) {
        WriteInterleaved(out, matrix, mode);
    } else {
        WriteInterleavedOnThreads(out, matrix, mode, threads);
    }
    std::string ignored;
    out.close(ignored);
    return text;
}

TEST(ParallelInterleavedTest, WritesTheOneThreadBytes) {
    struct Case {
        const char* name;
        std::size_t taxa;
        std::size_t sites;
    };
    // Large enough to be written on threads: several blocks a text, a
    // text a block, and one site in the last block.
    for (const Case& c :
         {Case{"many blocks a text", 7, 1300007}, Case{"a block a text", 20000, 450},
          Case{"one site in the last block", 150, 60001}}) {
        SiteMatrix matrix;
        Fill(matrix, c.taxa, c.sites);
        for (const ConversionMode mode :
             {ConversionMode::PointToNormal, ConversionMode::NormalToPoint}) {
            SCOPED_TRACE(std::string(c.name) +
                         (mode == ConversionMode::NormalToPoint ? ", to point" : ", to normal"));
            const std::string one = Written(matrix, mode, 1);
            for (const unsigned threads : {2U, 5U}) {
                EXPECT_TRUE(Written(matrix, mode, threads) == one) << threads << " threads";
            }
        }
    }
}

}  // namespace
}  // namespace tavlo
