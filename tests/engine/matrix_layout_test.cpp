/*
 * Writes one generated alignment in each matrix layout and checks that the layouts agree. The
 * lower triangle serves as the reference: its values are parsed into a table, and the cells of the
 * square, TSV, CSV and long forms are looked up there. This is repeated for two settings, for one
 * and four threads, and with the cells kept or released during the pass. A last test covers the
 * quoting of names in CSV.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/text_writer.h"
#include "distance_pass.h"
#include "output/matrix_layout.h"

namespace tavlo {
namespace {

// A small alignment with shared gaps, two taxa of only gaps (no compared
// sites between them) and names with trailing spaces.
SiteMatrix Alignment(std::size_t taxa, std::size_t sites) {
    SiteMatrix m;
    m.reset(taxa, sites);
    for (std::size_t t = 0; t < taxa; ++t) {
        for (std::size_t s = 0; s < sites; ++s) {
            // Needs two taxa or more: with fewer, the unsigned subtraction wraps round and no row
            // is all gaps. Elsewhere the pattern depends on the taxon: taxon 0 repeats A, N, gap,
            // T, G, C, while taxon 1 is all C.
            m.row(t)[s] = t >= taxa - 2 ? '-' : "ACGT-N"[(s * 5 + t * t * s + t) % 6];
        }
        std::string label = "t" + std::to_string(t);
        label.resize(10, ' ');
        m.labels.push_back(label);
    }
    m.setSiteCount(sites);
    return m;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // The engine ends its lines the platform's way (CR LF on Windows).
        if (kLineEnd.size() == 2 && !line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// Splits at each separator and knows nothing of quotes, so it suits CSV lines whose names need
// none.
std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, separator)) {
        cells.push_back(cell);
    }
    // getline gives no cell after a final separator, so the empty last cell is added here: "a,b,"
    // yields "a", "b" and "".
    if (!line.empty() && line.back() == separator) {
        cells.emplace_back();
    }
    return cells;
}

// Takes runs of blanks as one separator, for the layouts that pad their columns with spaces.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) {
        words.push_back(w);
    }
    return words;
}

struct Written {
    std::string matrix;
    std::string statistics;
};

// With `freeing`, as a run writes it: the cells are given back once the
// counters have recoded them, unless the layout reads them at its end.
Written Write(SiteMatrix& m, MatrixLayout layout, const ProcessSettings& settings, unsigned threads,
              bool freeing = false) {
    Written w;
    TextWriter matrixFile;
    TextWriter statisticsFile;
    matrixFile.attachMemory(&w.matrix);
    statisticsFile.attachMemory(&w.statistics);
    // The taxon count is written here, before the pass, and not by the layout writer. It gives
    // those layouts a first line ahead of the taxa.
    if (StartsWithTaxonCount(layout)) {
        matrixFile.write(std::to_string(m.rows()));
        matrixFile.lineEnd();
    }
    const auto writer = MakeLayoutWriter(layout, m, settings);
    // Left empty unless the cells are to be released; the pass then has nothing to call and the
    // matrix keeps them.
    std::function<void()> recoded;
    if (freeing && !writer->readsCells()) {
        recoded = [&m] { m.releaseCells(); };
    }
    DistancePass(matrixFile, statisticsFile, settings, m, threads, *writer, nullptr, nullptr,
                 nullptr, kWidestTier, recoded);
    // A released matrix has no rows to point to. The check works both ways: the cells must be gone
    // when release was asked for and allowed, and must still be there otherwise.
    EXPECT_EQ(m.row(0) == nullptr, freeing && !writer->readsCells());
    std::string ignored;
    matrixFile.close(ignored);
    statisticsFile.close(ignored);
    return w;
}

// Every layout holds the values of the lower triangle of the same run, and
// the same statistics file, whether or not the cells are given back early.
TEST(MatrixLayouts, EveryLayoutHoldsTheLowerTriangleOfTheSameRun) {
    const std::size_t taxa = 40;
    ProcessSettings percent;
    percent.asPercent = true;
    percent.asSimilarity = true;
    percent.decimalPlaces = 2;
    for (const ProcessSettings& settings : {ProcessSettings{}, percent}) {
        for (const std::pair<unsigned, bool>& run : {std::pair{1U, false}, std::pair{4U, false},
                                                     std::pair{1U, true}, std::pair{4U, true}}) {
            const unsigned threads = run.first;
            const bool freeing = run.second;
            const auto write = [&](MatrixLayout layout) {
                // Built anew for each layout, because a run that releases the cells leaves a
                // matrix that cannot be used again.
                SiteMatrix m = Alignment(taxa, 300);
                return Write(m, layout, settings, threads, freeing);
            };
            const Written lower = write(MatrixLayout::Phylip);
            // value[e][j] from the lower triangle, j < e.
            const std::vector<std::string> rows = Lines(lower.matrix);
            ASSERT_EQ(rows.size(), taxa + 1);
            std::vector<std::vector<std::string>> value(taxa);
            for (std::size_t e = 0; e < taxa; ++e) {
                std::vector<std::string> words = Words(rows[e + 1]);
                // The line of taxon e holds its label and e values, one for each earlier taxon:
                // taxon 0 has just its label, taxon 3 has four words.
                ASSERT_EQ(words.size(), e + 1);
                value[e].assign(words.begin() + 1, words.end());
            }
            // The distance is the same in both directions, so a cell above the diagonal is looked
            // up in its mirror: (2, 5) reads value[5][2]. i and j must differ, since value[i]
            // holds just i entries and has none for the diagonal.
            const auto expected = [&](std::size_t i, std::size_t j) {
                return j < i ? value[i][j] : value[j][i];
            };

            const Written square = write(MatrixLayout::Square);
            const Written tsv = write(MatrixLayout::Tsv);
            const Written csv = write(MatrixLayout::Csv);
            const Written longer = write(MatrixLayout::Long);
            // The statistics do not depend on the layout, so these files must be identical to that
            // of the lower triangle.
            for (const Written* w : {&square, &tsv, &csv, &longer}) {
                EXPECT_EQ(w->statistics, lower.statistics);
            }
            const std::vector<std::string> sq = Lines(square.matrix);
            const std::vector<std::string> ts = Lines(tsv.matrix);
            const std::vector<std::string> cs = Lines(csv.matrix);
            ASSERT_EQ(sq.size(), taxa + 1);
            ASSERT_EQ(ts.size(), taxa + 1);
            ASSERT_EQ(cs.size(), taxa + 1);
            EXPECT_EQ(sq[0], std::to_string(taxa));
            EXPECT_EQ(Split(ts[0], '\t')[1], "t0");
            EXPECT_EQ(Split(cs[0], ',')[0], "");
            for (std::size_t i = 0; i < taxa; ++i) {
                const std::vector<std::string> words = Words(sq[i + 1]);
                const std::vector<std::string> tcells = Split(ts[i + 1], '\t');
                const std::vector<std::string> ccells = Split(cs[i + 1], ',');
                ASSERT_EQ(words.size(), taxa + 1);
                ASSERT_EQ(tcells.size(), taxa + 1);
                ASSERT_EQ(ccells.size(), taxa + 1);
                // The label was padded to ten characters, but the TSV cell must hold the name
                // without its spaces.
                EXPECT_EQ(tcells[0], "t" + std::to_string(i));
                for (std::size_t j = 0; j < taxa; ++j) {
                    if (i == j) {
                        continue;
                    }
                    EXPECT_EQ(words[j + 1], expected(i, j)) << i << "," << j;
                    EXPECT_EQ(tcells[j + 1], expected(i, j)) << i << "," << j;
                    EXPECT_EQ(ccells[j + 1], expected(i, j)) << i << "," << j;
                }
            }
            // The diagonal: no differences, or NaN for a taxon of only gaps.
            EXPECT_EQ(Words(sq[1])[1], settings.asPercent ? "100.00" : "0.0000");
            EXPECT_EQ(Words(sq[taxa])[taxa], "NaN");
            EXPECT_EQ(expected(taxa - 1, taxa - 2), "NaN");

            const std::vector<std::string> lg = Lines(longer.matrix);
            // One header line and one line for each pair: 1 + 40 * 39 / 2 = 781.
            ASSERT_EQ(lg.size(), 1 + taxa * (taxa - 1) / 2);
            EXPECT_EQ(lg[0], "taxon1\ttaxon2\tdifferences\tcompared\tvalue");
            std::size_t at = 1;
            for (std::size_t e = 1; e < taxa; ++e) {
                for (std::size_t j = 0; j < e; ++j, ++at) {
                    const std::vector<std::string> cells = Split(lg[at], '\t');
                    ASSERT_EQ(cells.size(), 5U);
                    EXPECT_EQ(cells[0], "t" + std::to_string(e));
                    EXPECT_EQ(cells[1], "t" + std::to_string(j));
                    EXPECT_EQ(cells[4], value[e][j]);
                }
            }
        }
    }
}

TEST(MatrixLayouts, CsvQuotesNamesThatNeedIt) {
    SiteMatrix m = Alignment(3, 10);
    m.labels = {"a,b", "say \"x\"", "plain"};
    const Written csv = Write(m, MatrixLayout::Csv, ProcessSettings{}, 1);
    // The corner cell is empty. A comma or a quote puts the name in quotes, and quotes inside it
    // are doubled; a plain name stays bare.
    EXPECT_EQ(Lines(csv.matrix)[0], ",\"a,b\",\"say \"\"x\"\"\",plain");
}

}  // namespace
}  // namespace tavlo
