#include <gtest/gtest.h>

#include <string>

#include "conversion_pass.h"

namespace tavlo {
namespace {

constexpr ConversionMode kToPoint = ConversionMode::NormalToPoint;
constexpr ConversionMode kToNormal = ConversionMode::PointToNormal;

struct Converted {
    ConversionOutcome outcome;
    std::string output;
    std::string matrixFile;
    SiteMatrix matrix;
};

Converted Convert(ConversionMode mode, const std::string& input) {
    Converted c;
    LineReader in;
    in.openMemory(input);
    TextWriter out;
    TextWriter matrixFile;
    out.attachMemory(&c.output);
    matrixFile.attachMemory(&c.matrixFile);
    c.outcome = ConversionPass(in, out, matrixFile, mode, c.matrix);
    std::string ignored;
    out.close(ignored);
    matrixFile.close(ignored);
    return c;
}

std::string Row(const SiteMatrix& m, std::size_t r) { return {m.row(r), m.siteCount()}; }

const std::string kExample =
    "3 12\n"
    "Alpha     ACGTACGT\n"
    "Beta      ACGAACG-\n"
    "Gamma     TCGTAC--\n"
    "\n"
    "ACGT\n"
    "ACGT\n"
    "AC-T\n";
const std::string kExamplePoint =
    "3 12\n"
    "Alpha     ACGTACGT\n"
    "Beta      ...A...-\n"
    "Gamma     T.....--\n"
    "\n"
    "ACGT\n"
    "....\n"
    "..-.\n";

struct ConversionCase {
    const char* name;
    ConversionMode mode;
    std::string input;
    std::string output;
    std::size_t sites;
    std::string row2;  // taxon 2's sites, when worth checking
};

class ConversionTest : public testing::TestWithParam<ConversionCase> {};

TEST_P(ConversionTest, WritesTheOutputAndCollectsTheSites) {
    const ConversionCase& c = GetParam();
    const Converted got = Convert(c.mode, c.input);
    ASSERT_TRUE(got.outcome.ok) << "line " << got.outcome.line << ": " << got.outcome.problem;
    EXPECT_EQ(got.output, c.output);
    EXPECT_EQ(got.outcome.siteCount, c.sites);
    if (!c.row2.empty()) {
        EXPECT_EQ(Row(got.matrix, 1), c.row2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConversionTest,
    testing::Values(
        ConversionCase{"ExampleToPoint", kToPoint, kExample, kExamplePoint, 12, "ACGAACG-ACGT"},
        ConversionCase{"ExampleToNormal", kToNormal, kExamplePoint, kExample, 12, "ACGAACG-ACGT"},
        ConversionCase{"HeaderSpacesCollapseBetweenNumbers", kToPoint,
                       "\n  2    4   \nA         AC\nB         AG\n",
                       "2 4   \nA         AC\nB         .G\n", 2, ""},
        ConversionCase{"SignedHeaderNumbers", kToPoint, "+2 -4\nA         AC\nB         AG\n",
                       "2 -4\nA         AC\nB         .G\n", 2, ""},
        ConversionCase{"SingleBlockWithoutFinalLineEnd", kToPoint,
                       "2 2\nA         AC\nB         AG", "2 2\nA         AC\nB         .G", 2, ""},
        ConversionCase{"EmptyLineAfterLastBlockIsKept", kToPoint,
                       "2 4\nA         AC\nB         AG\n\nTT\nTA\n\n",
                       "2 4\nA         AC\nB         .G\n\nTT\n.A\n\n", 4, "AGTA"},
        ConversionCase{"FirstSeparatorKeepsSpacesLaterOnesAreEmpty", kToPoint,
                       "2 6\nA         AC\nB         AG\n   \nTT\nTA\n  \nGG\nGG\n",
                       "2 6\nA         AC\nB         .G\n   \nTT\n.A\n\nGG\n..\n", 6, "AGTAGG"},
        ConversionCase{"SpacesInsideSequencesAreNoSites", kToPoint,
                       "2 4\nA         AC GT\nB         AC GA\n",
                       "2 4\nA         AC GT\nB         .. .A\n", 4, "ACGA"},
        ConversionCase{"DotUnderReferenceSpaceStays", kToNormal,
                       "2 3\nA         A C\nB         ...\n", "2 3\nA         A C\nB         A.C\n",
                       3, "A.C"},
        ConversionCase{"OneTaxonCollectsNothing", kToPoint, "1 4\nA         AC\n\nGT\n",
                       "1 4\nA         AC\n\nGT\n", 0, ""},
        ConversionCase{"CommaEqualToReferenceBecomesDot", kToPoint,
                       "2 2\nA         A,C\nB         A,C\n", "2 2\nA         A,C\nB         ...\n",
                       2, "AC"},
        ConversionCase{"DotUnderReferenceCommaIsCollected", kToNormal,
                       "2 2\nA         A,C\nB         ...\n", "2 2\nA         A,C\nB         A.C\n",
                       3, "A.C"},
        ConversionCase{"CrLfReadsAsLineEnds", kToPoint,
                       "2 4\r\nA         AC\r\nB         AG\r\n\r\nTT\r\nTA\r\n",
                       "2 4\nA         AC\nB         .G\n\nTT\n.A\n", 4, "AGTA"},
        ConversionCase{"LoneCrIsAnOrdinaryCharacter", kToPoint,
                       "2 2\nA         AC\rx\nB         AG\rx\n",
                       "2 2\nA         AC\rx\nB         .G..\n", 3, ""},
        ConversionCase{"CtrlZEndsTheInput", kToPoint,
                       "2 2\nA         AC\nB         AG\n\x1a\nrubbish\n",
                       "2 2\nA         AC\nB         .G\n", 2, ""},
        ConversionCase{"SeveralBlankLinesAreOneSeparator", kToPoint,
                       "2 6\nA         AC\nB         AG\n\n \n\nTT\nTA\n\n\t\nGG\nGG\n",
                       "2 6\nA         AC\nB         .G\n\n \n\nTT\n.A\n\n\nGG\n..\n", 6, "AGTAGG"},
        ConversionCase{"NamesOnlyFirstBlock", kToPoint, "2 2\nAlpha\nBeta\n\nAC\nAG\n",
                       "2 2\nAlpha\nBeta\n\nAC\n.G\n", 2, "AG"},
        ConversionCase{"TrailingSpacesPastTheReference", kToPoint,
                       "2 2\nA         AC\nB         AG   \n",
                       "2 2\nA         AC\nB         .G   \n", 2, ""},
        ConversionCase{"GapUnderGapBecomesDot", kToPoint, "2 2\nA         A-\nB         --\n",
                       "2 2\nA         A-\nB         -.\n", 2, "--"}),
    [](const testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

TEST(ConversionTest, ReferenceRowTakesTheReferenceWhereTaxonTwoHasSites) {
    const Converted got = Convert(kToPoint, "3 3\nA         ACG\nB         A T\nC         TTT\n");
    ASSERT_FALSE(got.outcome.ok);  // taxon 3 has 3 sites where taxon 2 has 2
    const Converted two = Convert(kToPoint, "2 3\nA         ACG\nB         A T\n");
    ASSERT_TRUE(two.outcome.ok);
    EXPECT_EQ(Row(two.matrix, 0), "AG");
    EXPECT_EQ(Row(two.matrix, 1), "AT");
    EXPECT_EQ(two.matrixFile, "2\n");
    EXPECT_EQ(two.matrix.labels, (std::vector<std::string>{"A         ", "B         "}));
}

TEST(ConversionTest, LongLinesAndManyTaxaHaveNoLimit) {
    const std::size_t taxa = 150;
    const std::string sites(12'000, 'A');
    std::string input = std::to_string(taxa) + " 12000\n";
    for (std::size_t t = 0; t < taxa; ++t) {
        std::string name = "T" + std::to_string(t);
        name.resize(10, ' ');
        input += name + sites + (t == taxa - 1 ? "C" : "A") + "\n";
    }
    const Converted got = Convert(kToPoint, input);
    ASSERT_TRUE(got.outcome.ok) << got.outcome.problem;
    EXPECT_EQ(got.outcome.siteCount, 12'001U);
    EXPECT_EQ(got.matrix.row(taxa - 1)[12'000], 'C');
}

struct RefusalCase {
    const char* name;
    std::string input;
    std::size_t line;
    const char* problem;
};

class RefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, NamesTheLineAndWhatWasExpected) {
    const RefusalCase& c = GetParam();
    const Converted got = Convert(kToPoint, c.input);
    ASSERT_FALSE(got.outcome.ok);
    EXPECT_EQ(got.outcome.line, c.line);
    EXPECT_NE(got.outcome.problem.find(c.problem), std::string::npos) << got.outcome.problem;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusalTest,
    testing::Values(
        RefusalCase{"HeaderWithoutNumbers", "x 3\nA         AC\n", 1, "expected the numbers"},
        RefusalCase{"HeaderWithOneNumber", "\n\n3\n", 4, "expected the numbers"},
        RefusalCase{"HeaderNumberTooLarge", "99999999999 3\n", 1, "expected the numbers"},
        RefusalCase{"NoTaxon", "0 5\n", 1, "expected at least one taxon, found 0"},
        RefusalCase{"MoreTaxaThanTheFileCanHold", "2000000000 5\n", 1,
                    "expected a file that can hold 2000000000 taxa, found only 13 bytes"},
        RefusalCase{"NothingAfterHeader", "2 2\n", 2, "first line of the first block"},
        RefusalCase{"FirstBlockCutShort", "3 2\nA         AC\nB         AG\n", 4,
                    "taxon 3 of 3 in the block that starts on line 2"},
        RefusalCase{"LaterBlockCutShort", "2 4\nA         AC\nB         AG\n\nTT\n", 6,
                    "taxon 2 of 2"},
        RefusalCase{"DifferentSiteCounts", "3 2\nA         AC\nB         AG\nC         A\n", 4,
                    "expected 2 sites for taxon 3 in this block as for taxon 2, found 1"},
        RefusalCase{"ShortFirstBlockLineBesideLongerOnes", "3 2\nA         AC\nB         AG\nC\n",
                    4, "expected 2 sites for taxon 3"},
        RefusalCase{"SitePastTheReferenceLine", "2 2\nA         AC\nB         ACG\n", 3,
                    "found one at column 13"},
        RefusalCase{"SeparatorThatIsNotBlank", "2 4\nA         AC\nB         AG\nTTTT\nTA\n", 4,
                    "expected an empty line"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tavlo

namespace tavlo {
namespace {

// Rows collected from lines of every kind of character, against the sites
// picked out one by one: the wide collection path packs sixteen characters
// at a time and must keep exactly the sites, in order.
TEST(ConversionTest, CollectsExactlyTheSitesOfMixedLines) {
    std::uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1664525U + 1013904223U;
        return state >> 8;
    };
    for (int round = 0; round < 200; ++round) {
        const std::size_t width = 1 + next() % 90;
        std::string reference;
        std::string second;
        for (std::size_t i = 0; i < width; ++i) {
            reference.push_back(static_cast<char>(33 + next() % 94));
            const unsigned kind = next() % 4;
            second.push_back(kind == 0   ? ' '
                             : kind == 1 ? reference.back()
                                         : static_cast<char>(32 + next() % 95));
        }
        const std::string input = "2 1\nA         " + reference + "\nB         " + second + "\n";
        const Converted got = Convert(kToPoint, input);
        ASSERT_TRUE(got.outcome.ok) << got.outcome.problem;
        std::string row0;
        std::string row1;
        for (std::size_t i = 0; i < width; ++i) {
            if (IsSiteCharacter(second[i])) {
                row0.push_back(reference[i]);
                row1.push_back(second[i]);
            }
        }
        ASSERT_EQ(Row(got.matrix, 0), row0) << input;
        ASSERT_EQ(Row(got.matrix, 1), row1) << input;
    }
}

}  // namespace
}  // namespace tavlo
