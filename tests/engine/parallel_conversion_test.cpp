/*
 * Checks that converting an alignment on several threads gives the same text, matrix, labels and
 * refusal as converting it on one thread. Alignment builds regular input from a Shape, and Cases
 * varies or damages it at chosen lines. Convert runs either pass and gathers what it produced in a
 * Converted, which the tests compare field by field. The one-thread result is the reference, so
 * the table states only whether each input is refused. The last test shortens the input under the
 * threads while they read it.
 */
#include "convert/parallel_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "input/input_source.h"
#include "memory_source.h"

namespace tavlo {
namespace {

constexpr ConversionMode kToPoint = ConversionMode::NormalToPoint;
constexpr ConversionMode kToNormal = ConversionMode::PointToNormal;

// Everything one run leaves behind. Convert fills rows and labels only when the conversion
// succeeded; told and readError are set only by the threaded pass, so told stays 0 on one thread.
struct Converted {
    ConversionOutcome outcome;
    std::string output;
    std::string matrixFile;
    std::vector<std::string> rows;
    std::vector<std::string> labels;
    std::size_t told = 0;
    std::string readError;
};

// The threaded pass on `text` read at offsets from `whole`, in small pieces
// so that every input splits into many.
void ConvertOnThreads(const std::string& text, const RandomAccessInput& whole, ConversionMode mode,
                      Converted& c, TextWriter& out, TextWriter& matrixFile, SiteMatrix& matrix,
                      const std::function<void()>& told = nullptr) {
    LineReader in;
    // The input is given twice: here as a stream with its length, and through whole for reads at
    // offsets. The last test relies on the two being separate, as only whole is cut there.
    in.openSource(std::make_unique<TrickleSource>(text), text.size());
    ParallelConversionSettings settings;
    settings.threads = 4;
    // A full line of the default shape takes 66 bytes (60 sites, 5 blanks, the line end), so 97
    // bytes are less than two lines.
    settings.pieceBytes = 97;
    settings.smallestRest = 0;
    settings.leastChunkBytes = 150;
    c.outcome = ParallelConversionPass(in, &whole, out, matrixFile, mode, matrix, 10, settings,
                                       c.readError, [&](std::size_t) {
                                           // c.told counts the calls, whatever their argument;
                                           // told is the caller's own hook and is empty unless one
                                           // was passed. The counter is a plain integer, so calls
                                           // must not overlap.
                                           ++c.told;
                                           if (told) {
                                               told();
                                           }
                                       });
}

Converted Convert(const std::string& text, ConversionMode mode, bool parallel) {
    // The writers below hold pointers to strings inside c, so c is declared first and outlives
    // them.
    Converted c;
    TextWriter out;
    TextWriter matrixFile;
    out.attachMemory(&c.output);
    matrixFile.attachMemory(&c.matrixFile);
    SiteMatrix matrix;
    LineReader in;
    if (parallel) {
        const MemoryAtOffsets whole(text);
        ConvertOnThreads(text, whole, mode, c, out, matrixFile, matrix);
    } else {
        in.openMemory(text);
        c.outcome = ConversionPass(in, out, matrixFile, mode, matrix);
    }
    std::string ignored;
    out.close(ignored);
    matrixFile.close(ignored);
    // After a refusal rows and labels stay empty on both sides, and the comparison rests on the
    // outcome and the text written so far.
    if (c.outcome.ok) {
        for (std::size_t r = 0; r < matrix.rows(); ++r) {
            // The length is given because a row is not a terminated string and its storage may go
            // on past the site count.
            c.rows.emplace_back(matrix.row(r), matrix.siteCount());
        }
        c.labels = matrix.labels;
    }
    return c;
}

// An alignment of `taxa` taxa in `blocks` blocks; block b has widths(b)
// sites, in groups of ten as writers lay them out.
struct Shape {
    std::size_t taxa = 6;
    std::size_t blocks = 40;
    // A plain function pointer, so a lambda put here cannot capture anything. The default of 60
    // sites in 40 blocks gives the 2400 sites that a later test expects.
    std::size_t (*width)(std::size_t block) = [](std::size_t) -> std::size_t { return 60; };
    const char* lineEnd = "\n";
    bool lastLineEnd = true;
};

std::string Sequence(std::size_t taxon, std::size_t block, std::size_t width) {
    static constexpr char kBases[] = "ACGT-";
    std::string s;
    for (std::size_t i = 0; i < width; ++i) {
        if (i != 0 && i % 10 == 0) {
            s += ' ';
        }
        // The taxon matters only when its index is a nonzero multiple of 3. Of six taxa, then,
        // only index 3 (Taxon4) differs from the first: at i = 1 of block 0 it has 10 % 5 = 0, an
        // A, where the others have 7 % 5 = 2, a G.
        const std::size_t h = (block * 131 + i * 7 + (taxon % 3 == 0 ? taxon * i : 0)) % 5;
        s += kBases[h];
    }
    return s;
}

std::string Alignment(const Shape& shape) {
    // The header states the total before any block is written, so the widths are summed first.
    std::size_t sites = 0;
    for (std::size_t b = 0; b < shape.blocks; ++b) {
        sites += shape.width(b);
    }
    std::string text = std::to_string(shape.taxa) + " " + std::to_string(sites) + shape.lineEnd;
    for (std::size_t b = 0; b < shape.blocks; ++b) {
        if (b != 0) {
            text += shape.lineEnd;
        }
        for (std::size_t t = 0; t < shape.taxa; ++t) {
            if (b == 0) {
                std::string name = "Taxon" + std::to_string(t + 1);
                // Names are padded to exactly ten characters and the sites follow at once; only
                // the first block carries names.
                name.resize(10, ' ');
                text += name;
            }
            text += Sequence(t, b, shape.width(b)) + shape.lineEnd;
        }
    }
    if (!shape.lastLineEnd) {
        // Removes the whole line end, both characters if it is CR LF.
        text.resize(text.size() - std::strlen(shape.lineEnd));
    }
    return text;
}

// Replaces line `line` (from 1) by `with`, its line end kept.
std::string WithLine(std::string text, std::size_t line, const std::string& with) {
    const std::size_t at = LineAt(text, line);
    text.replace(at, text.find('\n', at) - at, with);
    return text;
}

struct Case {
    const char* name;
    std::string text;
    bool refused;
};

std::vector<Case> Cases() {
    const Shape regular;
    const std::string base = Alignment(regular);
    // Line of taxon t (from 1) in block b (from 0): header, first block,
    // then blocks of taxa + 1 lines.
    const auto lineOf = [](std::size_t b, std::size_t t) { return 1 + b * 7 + t; };
    Shape uneven;
    // Widths run from 1 (block 0) to 71 (block 23). None is 0: the product is divisible by 71 only
    // in blocks 0 and 71, and both add 1.
    uneven.width = [](std::size_t b) -> std::size_t {
        return (b * 37) % 71 + (b % 9 == 4 ? 0 : 1);
    };
    uneven.blocks = 90;
    Shape crlf;
    crlf.lineEnd = "\r\n";
    crlf.taxa = 3;
    Shape open;
    open.lastLineEnd = false;
    Shape pair;
    pair.taxa = 2;
    pair.blocks = 120;
    pair.width = [](std::size_t b) -> std::size_t { return b % 4 == 0 ? 3 : 17; };
    Shape single;
    single.taxa = 1;

    std::string blanks = base;
    // Later places first, so that the earlier ones keep their numbers.
    blanks.insert(LineAt(blanks, lineOf(25, 1)), "\n");
    // Adds two lines, one empty and one of blanks, after the empty line that is already there.
    blanks.insert(LineAt(blanks, lineOf(13, 1)), "\n  \n");
    std::string spacedSeparators = base;
    for (const std::size_t b : {30, 20, 9}) {
        // Taxon 0 stands for the separator line before a block: lineOf(9, 0) = 1 + 63 = 64.
        spacedSeparators = WithLine(spacedSeparators, lineOf(b, 0), "   ");
    }
    std::string ctrlZ = base;
    // Fifteen bytes in is the middle of the second group of ten sites, so sites stand on both
    // sides of the Ctrl-Z.
    ctrlZ.insert(LineAt(ctrlZ, lineOf(31, 1)) + 15, "\x1a");
    std::string cutShort = base;
    // Block 39 is the last one; it keeps the lines of taxa 1 to 3 and loses those of 4 to 6.
    cutShort.resize(LineAt(cutShort, lineOf(39, 4)));
    std::string wrongCount = base;
    const std::size_t taxon4 = LineAt(wrongCount, lineOf(17, 4));
    // Takes one site out of the first group, so taxon 4 has 59 sites in a block of 60.
    wrongCount.erase(taxon4 + 3, 1);
    std::string badLate = base;
    const std::size_t lateLine = LineAt(badLate, lineOf(37, 5));
    // Put before the line end, this gives taxon 5 a 61st site, in one of the last blocks.
    badLate.insert(badLate.find('\n', lateLine), "   A");
    std::string badSeparator = WithLine(base, lineOf(22, 0), "xxxxx");
    std::string shiftedTaxon1 = base;
    shiftedTaxon1.insert(LineAt(shiftedTaxon1, lineOf(28, 1)), " ");
    return {
        {"regular", base, false},
        {"uneven block widths", Alignment(uneven), false},
        {"CR LF line ends", Alignment(crlf), false},
        {"no line end at the end", Alignment(open), false},
        {"two taxa, short blocks", Alignment(pair), false},
        {"one taxon", Alignment(single), false},
        {"extra empty lines", blanks, false},
        {"separators with spaces", spacedSeparators, false},
        {"Ctrl-Z inside a block", ctrlZ, true},
        {"block cut short at the end", cutShort, true},
        {"wrong site count in block 17", wrongCount, true},
        {"site past the reference late", badLate, true},
        {"separator that is not empty", badSeparator, true},
        {"taxon 1 shifted in block 28", shiftedTaxon1, true},
    };
}

// The text in the other form, so that both directions convert real input.
std::string InPointForm(const std::string& text) {
    const Converted point = Convert(text, kToPoint, false);
    // A text that cannot be converted comes back as it was.
    return point.outcome.ok ? point.output : text;
}

TEST(ParallelConversionTest, GivesTheOneThreadBytesMatrixAndRefusals) {
    for (const Case& c : Cases()) {
        for (const ConversionMode mode : {kToPoint, kToNormal}) {
            // Damaged inputs keep their form in both directions, since they have no converted form
            // to start from.
            const std::string text = mode == kToNormal && !c.refused ? InPointForm(c.text) : c.text;
            SCOPED_TRACE(std::string(c.name) + (mode == kToPoint ? ", to point" : ", to normal"));
            const Converted one = Convert(text, mode, false);
            const Converted all = Convert(text, mode, true);
            EXPECT_EQ(one.outcome.ok, !c.refused)
                << one.outcome.line << ": " << one.outcome.problem;
            EXPECT_EQ(all.outcome.ok, one.outcome.ok);
            EXPECT_EQ(all.outcome.line, one.outcome.line);
            EXPECT_EQ(all.outcome.problem, one.outcome.problem);
            EXPECT_EQ(all.outcome.siteCount, one.outcome.siteCount);
            EXPECT_EQ(all.outcome.headerSites, one.outcome.headerSites);
            EXPECT_EQ(all.outcome.headerLine, one.outcome.headerLine);
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing both whole texts.
            EXPECT_TRUE(all.output == one.output);
            EXPECT_EQ(all.matrixFile, one.matrixFile);
            EXPECT_EQ(all.labels, one.labels);
            // This one must stop the test, because the loop below indexes all.rows by the row
            // count of the other run.
            ASSERT_EQ(all.rows.size(), one.rows.size());
            for (std::size_t r = 0; r < one.rows.size(); ++r) {
                EXPECT_TRUE(all.rows[r] == one.rows[r]) << "row " << r;
            }
            // Converted pieces were handed on: the threads did the work.
            EXPECT_GE(all.told, 1U);
        }
    }
}

TEST(ParallelConversionTest, RegularInputNeedsNoSecondPass) {
    const std::string text = Alignment(Shape{});
    const Converted all = Convert(text, kToPoint, true);
    ASSERT_TRUE(all.outcome.ok);
    // One report per piece; a piece converted again would end them early.
    EXPECT_GE(all.told, 4U);
    EXPECT_EQ(all.outcome.siteCount, 2400U);
}

TEST(ParallelConversionTest, FileCutShortWhileReadIsRefusedAsOnOneThread) {
    const std::string full = Alignment(Shape{});
    // Cut inside taxon 3's line of block 35.
    const std::string cut = full.substr(0, LineAt(full, 1 + 35 * 7 + 3) + 20);
    // The one-thread run on the shortened text sets the line, problem and output that all three
    // timings below must reproduce.
    const Converted one = Convert(cut, kToPoint, false);
    ASSERT_FALSE(one.outcome.ok);
    struct When {
        const char* name;
        bool before;
        bool failing;
    };
    // Without before, the cut comes at the first report of the pass, through the hook given to
    // ConvertOnThreads, when some of the work is already done.
    for (const When& when :
         {When{"before the threads read", true, false}, When{"while pieces convert", false, false},
          When{"reads fail where it was cut", false, true}}) {
        SCOPED_TRACE(when.name);
        CutShortAtOffsets whole(full, cut);
        whole.cutNow = when.before;
        whole.failing = when.failing;
        Converted all;
        TextWriter out;
        TextWriter matrixFile;
        out.attachMemory(&all.output);
        matrixFile.attachMemory(&all.matrixFile);
        SiteMatrix matrix;
        // The stream still carries the full text and its full length; only whole knows of the cut.
        ConvertOnThreads(full, whole, kToPoint, all, out, matrixFile, matrix,
                         [&whole] { whole.cutNow = true; });
        std::string ignored;
        out.close(ignored);
        EXPECT_FALSE(all.outcome.ok);
        EXPECT_EQ(all.outcome.line, one.outcome.line);
        EXPECT_EQ(all.outcome.problem, one.outcome.problem);
        EXPECT_TRUE(all.output == one.output);
        // Line, problem and output are the same in all three cases; the read error alone tells a
        // failing read from a short file.
        EXPECT_EQ(all.readError, when.failing ? "Input/output error" : "");
    }
}

}  // namespace
}  // namespace tavlo
