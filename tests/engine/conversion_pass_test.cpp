/*
 * Runs ConversionPass over whole inputs held in memory and checks the output text, the sites
 * collected in the matrix, and the line and wording of each refusal. The first part feeds tables
 * of hand-written cases through Convert, with one table for inputs that are accepted and one for
 * those that are refused. The second part generates lines, works out the expected rows with a
 * simple loop of its own, and compares them with the result of the plain loops and then of each
 * wide tier. Input that breaks the format's rules would be refused, so the generated lines are
 * adjusted before they are joined.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "convert/conversion_pass.h"
#include "native_line_ends.h"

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

// The writers hold pointers into the result, so both are closed before it is returned and nothing
// is written through them afterwards. What close reports is dropped, as the tests compare the text
// itself. Leaving out the tier runs the widest loops, so the tables below exercise those.
Converted Convert(ConversionMode mode, const std::string& input,
                  InstructionTier loops = kWidestTier) {
    Converted c;
    LineReader in;
    in.openMemory(input);
    TextWriter out;
    TextWriter matrixFile;
    out.attachMemory(&c.output);
    matrixFile.attachMemory(&c.matrixFile);
    c.outcome = ConversionPass(in, out, matrixFile, mode, c.matrix, loops);
    std::string ignored;
    out.close(ignored);
    matrixFile.close(ignored);
    return c;
}

// The length is passed along because a row is read as raw characters: the string ends at the last
// collected site, whatever lies behind it.
std::string Row(const SiteMatrix& m, std::size_t r) { return {m.row(r), m.siteCount()}; }

// Names fill exactly ten characters, so sites start at column 11 of the first block and at column
// 1 of later ones. The blocks give 8 and 4 sites, the 12 of the header.
const std::string kExample =
    "3 12\n"
    "Alpha     ACGTACGT\n"
    "Beta      ACGAACG-\n"
    "Gamma     TCGTAC--\n"
    "\n"
    "ACGT\n"
    "ACGT\n"
    "AC-T\n";
// The same alignment with a dot wherever a later taxon equals the first one in that column: Beta's
// ACGAACG- under ACGTACGT becomes ...A...-. The first taxon of each block stays written out, as
// the dots can be resolved only against it.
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
    // The number of sites collected in the matrix, which may differ from what the header claims: a
    // single taxon collects 0 under a header that says 4.
    std::size_t sites;
    std::string row2;  // taxon 2's sites, when worth checking
};

// Tests are listed by the case's name, not by a dump of its bytes.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

class ConversionTest : public testing::TestWithParam<ConversionCase> {};

// A refusal ends the test at once and shows its line and reason, since the comparisons after it
// would mean nothing. The expected texts are written with plain line feeds and turned into the
// platform's line ends before comparing.
TEST_P(ConversionTest, WritesTheOutputAndCollectsTheSites) {
    const ConversionCase& c = GetParam();
    const Converted got = Convert(c.mode, c.input);
    ASSERT_TRUE(got.outcome.ok) << "line " << got.outcome.line << ": " << got.outcome.problem;
    EXPECT_EQ(got.output, NativeLineEnds(c.output));
    EXPECT_EQ(got.outcome.siteCount, c.sites);
    if (!c.row2.empty()) {
        EXPECT_EQ(Row(got.matrix, 1), c.row2);
    }
}

// Output and matrix follow different rules. A comma equal to the reference becomes a dot but is no
// site, so A,C under A,C is written as three dots and collects AC. Both directions of the example
// collect the same row, because the matrix takes the real character and not the dot written for
// it. The first separator is echoed with its blanks, while later ones keep just their number of
// lines. A lone carriage return is compared like any character but not collected, which leaves 3
// sites in "AG\rx".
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
        // The site count is a claim, echoed as it stands however far it
        // lies from an int's range.
        ConversionCase{"HeaderSiteClaimPastTheIntRange", kToPoint,
                       "2 2147483648\nA         AC\nB         AG\n",
                       "2 2147483648\nA         AC\nB         .G\n", 2, ""},
        ConversionCase{"HeaderSiteClaimsAtTheEndsOf64Bits", kToPoint,
                       "2 -9223372036854775808\nA         AC\nB         AG\n",
                       "2 -9223372036854775808\nA         AC\nB         .G\n", 2, ""},
        ConversionCase{"HeaderSiteClaimAtTheTopOf64Bits", kToPoint,
                       "2 +09223372036854775807\nA         AC\nB         AG\n",
                       "2 9223372036854775807\nA         AC\nB         .G\n", 2, ""},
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
        ConversionCase{"OneTaxonCollectsNothing", kToPoint, "1 4\nA         AC\n\nGT\n",
                       "1 4\nA         AC\n\nGT\n", 0, ""},
        ConversionCase{"CommaEqualToReferenceBecomesDot", kToPoint,
                       "2 2\nA         A,C\nB         A,C\n", "2 2\nA         A,C\nB         ...\n",
                       2, "AC"},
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
        // A blank is any white space but the line end, here a form feed and
        // a vertical tab in a separator longer than three characters.
        ConversionCase{"EveryBlankMakesABlankSeparator", kToPoint,
                       "2 4\nA         AC\nB         AG\n \f\v\t \nTT\nTA\n",
                       "2 4\nA         AC\nB         .G\n \f\v\t \nTT\n.A\n", 4, "AGTA"},
        ConversionCase{"NamesOnlyFirstBlock", kToPoint, "2 2\nAlpha\nBeta\n\nAC\nAG\n",
                       "2 2\nAlpha\nBeta\n\nAC\n.G\n", 2, "AG"},
        ConversionCase{"TrailingSpacesPastTheReference", kToPoint,
                       "2 2\nA         AC\nB         AG   \n",
                       "2 2\nA         AC\nB         .G   \n", 2, ""},
        ConversionCase{"GapUnderGapBecomesDot", kToPoint, "2 2\nA         A-\nB         --\n",
                       "2 2\nA         A-\nB         -.\n", 2, "--"}),
    [](const testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

// Row 0 is filled from the reference at the columns where taxon 2 has sites. A G over A T has a
// space in the middle column of both, so the rows become AG and AT, with 2 sites although the
// header says 3. The labels keep the spaces that pad them to ten characters.
TEST(ConversionTest, ReferenceRowTakesTheReferenceWhereTaxonTwoHasSites) {
    const Converted got = Convert(kToPoint, "3 3\nA         ACG\nB         A T\nC         TTT\n");
    ASSERT_FALSE(got.outcome.ok);  // taxon 3 has 3 sites where taxon 2 has 2
    const Converted two = Convert(kToPoint, "2 3\nA         A G\nB         A T\n");
    ASSERT_TRUE(two.outcome.ok);
    EXPECT_EQ(Row(two.matrix, 0), "AG");
    EXPECT_EQ(Row(two.matrix, 1), "AT");
    EXPECT_EQ(two.matrixFile, NativeLineEnds("2\n"));
    EXPECT_EQ(two.matrix.labels, (std::vector<std::string>{"A         ", "B         "}));
}

TEST(ConversionTest, LongLinesAndManyTaxaHaveNoLimit) {
    const std::size_t taxa = 150;
    const std::string sites(12'000, 'A');
    // The header says 12000 while each line has 12001 sites, so the rows must take more than the
    // claim.
    std::string input = std::to_string(taxa) + " 12000\n";
    for (std::size_t t = 0; t < taxa; ++t) {
        std::string name = "T" + std::to_string(t);
        name.resize(10, ' ');
        // The last taxon alone ends in C, so the check of its final site, at index 12000, fails if
        // that site is lost or a row is mixed up with another.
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

// Tests are listed by the case's name, not by a dump of its bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RefusalTest : public testing::TestWithParam<RefusalCase> {};

// The line must match exactly, but the problem is searched for as a part of the message, so a case
// gives just the words that matter to it.
TEST_P(RefusalTest, NamesTheLineAndWhatWasExpected) {
    const RefusalCase& c = GetParam();
    const Converted got = Convert(kToPoint, c.input);
    ASSERT_FALSE(got.outcome.ok);
    EXPECT_EQ(got.outcome.line, c.line);
    EXPECT_NE(got.outcome.problem.find(c.problem), std::string::npos) << got.outcome.problem;
}

// Names are measured in bytes: the a-umlaut takes two, so five spaces after that five-letter name
// put its first site at column 12 and leave a space at column 11. The taxon limit is checked apart
// from the file's size: 4294967296 is one past the limit, while 3000000000 is within it but cannot
// fit in 13 bytes. In the case with the hint, column 16 is a space after Alpha_long_name but the
// last letter of Beta_longer_name. The last case is refused at the start of a megabyte without a
// line end.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusalTest,
    testing::Values(
        RefusalCase{"HeaderWithoutNumbers", "x 3\nA         AC\n", 1, "expected the numbers"},
        RefusalCase{"HeaderWithOneNumber", "\n\n3\n", 4, "expected the numbers"},
        RefusalCase{"SiteNumberPast64Bits", "2 9223372036854775808\n", 1,
                    "expected a number of sites of at most 9223372036854775807, found a number "
                    "past it"},
        RefusalCase{"SiteNumberBelow64Bits", "2 -9223372036854775809\n", 1,
                    "expected a number of sites of at most"},
        RefusalCase{"TaxonNumberPast64Bits", "99999999999999999999 2\n", 1,
                    "expected at most 4294967295 taxa, the most that Tavlo can hold, found a "
                    "number past 9223372036854775807"},
        RefusalCase{"TaxaPastWhatARunCanHold", "4294967296 2\n", 1,
                    "expected at most 4294967295 taxa, the most that Tavlo can hold, found "
                    "4294967296"},
        RefusalCase{"TaxaPastTheIntRangeThatTheFileCannotHold", "3000000000 2\n", 1,
                    "expected a file that can hold 3000000000 taxa, found only 13 bytes"},
        RefusalCase{"NoTaxon", "0 5\n", 1, "expected at least one taxon, found 0"},
        RefusalCase{"MoreTaxaThanTheFileCanHold", "2000000000 5\n", 1,
                    "expected a file that can hold 2000000000 taxa, found only 13 bytes"},
        RefusalCase{"NothingAfterHeader", "2 2\n", 2, "first line of the first block"},
        RefusalCase{"FirstBlockCutShort", "3 2\nA         AC\nB         AG\n", 4,
                    "taxon 3 of 3 in the block that starts on line 2"},
        RefusalCase{"LaterBlockCutShort", "2 4\nA         AC\nB         AG\n\nTT\n", 6,
                    "taxon 2 (B) of 2"},
        RefusalCase{"DifferentSiteCounts", "3 2\nA         AC\nB         AG\nC         A\n", 4,
                    "expected 2 sites for taxon 3 (C) in this block as for taxon 2 (B), found 1"},
        RefusalCase{"ShortFirstBlockLineBesideLongerOnes", "3 2\nA         AC\nB         AG\nC\n",
                    4, "expected 2 sites for taxon 3"},
        RefusalCase{"SitePastTheReferenceLine", "2 2\nA         AC\nB         ACG\n", 3,
                    "found one at column 13"},
        RefusalCase{"SeparatorThatIsNotBlank", "2 4\nA         AC\nB         AG\nTTTT\nTA\n", 4,
                    "expected an empty line"},
        RefusalCase{"ReferenceLineShiftedBySpace", "2 2\nA          AC\nB         AC\n", 2,
                    "expected a site character at column 11 of taxon 1 (A) as in taxon 2 (B)"},
        RefusalCase{"ReferenceNameOfMoreBytesThanCharacters",
                    "2 2\nB\xc3\xa4ume     AC\nBeta      AC\n", 2,
                    "expected a site character at column 11 of taxon 1"},
        // Where a line has simply ended, the short line is named, with both counts.
        RefusalCase{"ReferenceSiteWhereTaxonTwoHasNone",
                    "2 4\nA         AC\nB         AG\n\nAC\nA \n", 6,
                    "taxon 2 (B) has 1 site where taxon 1 (A, line 5) has 2"},
        RefusalCase{"TaxonTwoShortInTheFirstBlock", "2 8\nAlpha     ACGTACGT\nBeta      ACGTACG\n",
                    3, "taxon 2 (Beta) has 7 sites where taxon 1 (Alpha, line 2) has 8"},
        RefusalCase{"TaxonTwoShortInALaterBlock",
                    "2 12\nAlpha     ACGTACGT\nBeta      ACGTACGT\n\nACGT\nACG\n", 6,
                    "taxon 2 (Beta) has 3 sites where taxon 1 (Alpha, line 5) has 4"},
        // A dot is a site, so taxon 1 needs one there too.
        RefusalCase{"DotUnderReferenceSpace", "2 3\nA         A C\nB         ...\n", 2,
                    "expected a site character at column 12 of taxon 1 (A) as in taxon 2 (B)"},
        RefusalCase{"DotUnderReferenceComma", "2 2\nA         A,C\nB         ...\n", 2,
                    "expected a site character at column 12 of taxon 1 (A) as in taxon 2 (B)"},
        RefusalCase{
            "LongerNamesGetAHint", "2 2\nAlpha_long_name  AC\nBeta_longer_name AC\n", 2,
            "expected a site character at column 16 of taxon 1 (Alpha_long): names are exactly 10 "
            "characters"},
        RefusalCase{"GarbageAfterABlockRefusedAtItsStart",
                    "2 2\nA         AC\nB         AG\n" + std::string(1 << 20, 'x'), 4,
                    "expected an empty line after the block that starts on line 2"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tavlo

namespace tavlo {
namespace {

// Lines of every kind of character, in both directions, through the wide
// loops and through the plain ones: both give the same output and rows, and
// the rows hold exactly the sites, in order. The wide loops take sixteen
// characters at a time, so the widths run around multiples of sixteen, and
// the lines of taxa 2 and 3 run past the reference line or stop short of it.
class MixedLines {
public:
    // Gives exactly the asked width as long as that is at least 1, which width() ensures; tabs and
    // spaces may follow the first character.
    std::string reference(std::size_t width) {
        std::string r(1, 'A');  // never blank, so never taken for a separator
        while (r.size() < width) {
            r.push_back(printable());
        }
        return r;
    }
    // A line against `r` with `delta` more characters (or fewer); a dense
    // one has nothing but sites, and so fills its row as fast as it can.
    std::string line(const std::string& r, int delta, bool dense) {
        // The sum is taken as a signed number and held at 0, since a delta of -20 on a short
        // reference would otherwise wrap to a huge length. A dense line may get shorter but never
        // longer: against 34 characters, a delta of 5 gives 39, or 34 when dense.
        const auto length = static_cast<std::size_t>(
            std::max(0, static_cast<int>(r.size()) + (dense ? std::min(delta, 0) : delta)));
        std::string x;
        for (std::size_t i = 0; i < length; ++i) {
            if (i >= r.size()) {
                x.push_back(nonSite());  // a site here would be refused
                continue;
            }
            // Copies of the reference and dots are drawn on purpose, each about one time in five,
            // because equal characters are what one direction turns into dots and dots are what
            // the other resolves. Random characters alone would seldom match.
            switch (next() % 5) {
                case 0:
                    x.push_back(dense ? site() : ' ');
                    break;
                case 1:
                    x.push_back(r[i]);
                    break;
                case 2:
                    x.push_back('.');
                    break;
                default:
                    x.push_back(dense ? site() : printable());
                    break;
            }
        }
        return x;
    }
    // Another line with its sites and non-sites where `x` has them.
    std::string alike(const std::string& x) {
        // Taxon 3 is built this way because each taxon of a block must have as many sites as taxon
        // 2. The characters themselves are drawn afresh, so the two rows still differ.
        std::string y;
        for (const char c : x) {
            y.push_back(IsSiteCharacter(c) ? site() : nonSite());
        }
        return y;
    }
    std::size_t width() {
        // Gives a multiple of 16 from 0 to 80, moved by -2 to 2, so that lines end just before, on
        // and just after the steps of the wide loops. The lowest result is -2, hence the floor of
        // 1.
        const int around = 16 * static_cast<int>(next() % 6) + static_cast<int>(next() % 5) - 2;
        return static_cast<std::size_t>(std::max(1, around));
    }
    // From -20 to 20, which is more than one step of sixteen either way.
    int delta() { return static_cast<int>(next() % 41) - 20; }

private:
    // The start value is fixed, so each run of the test sees the same lines and a failure can be
    // repeated; one more draw anywhere changes all lines after it. The product wraps at 32 bits by
    // the rules of unsigned numbers. The lowest 8 bits are dropped, as they repeat after short
    // periods in such a generator and the callers take small remainders.
    std::uint32_t next() {
        state_ = state_ * 1664525U + 1013904223U;
        return state_ >> 8;
    }
    // Characters 32 to 126, or about one time in sixteen a tab, so sites and non-sites are mixed.
    char printable() { return next() % 16 == 0 ? '\t' : static_cast<char>(32 + next() % 95); }
    // Characters 45 to 122, from the hyphen to z, which includes the dot. Together with the list
    // in nonSite() they cover the printable range without overlap.
    char site() { return static_cast<char>(45 + next() % 78); }
    char nonSite() {
        static constexpr std::string_view kNonSites = " \t,!\"#$%&'()*+{|}~";
        return kNonSites[next() % kNonSites.size()];
    }
    std::uint32_t state_ = 12345;
};

// The sites that a taxon's line gives, as the matrix takes them, and the
// reference's at the same places.
void PickSites(ConversionMode mode, const std::string& x, const std::string& r, std::size_t from,
               std::string& row, std::string& row0) {
    // Places past the end of either line give nothing. The rows are appended to and not cleared,
    // so calling this for one block after the other builds the whole row.
    for (std::size_t i = from; i < std::min(x.size(), r.size()); ++i) {
        // A dot stands for the reference's character in one direction only; in the other it is
        // collected as a dot. To normal, A.,G against ACGT gives the row ACG, and ACT for the
        // reference: the dot becomes C and the comma is skipped in both.
        const bool restored = mode == kToNormal && x[i] == '.' && IsSiteCharacter(r[i]);
        const char c = restored ? r[i] : x[i];
        if (IsSiteCharacter(c)) {
            row.push_back(c);
            row0.push_back(r[i]);
        }
    }
}

// Taxon 1's line must have its sites where taxon 2's has them: a site of
// taxon 1 where taxon 2 has none becomes a comma, and the other way round an
// "A". A comma is never blank, so a reference line stays one.
void SitesWhereTaxonTwoHasThem(std::string& r, const std::string& b, std::size_t from) {
    // A reference shorter than taxon 2's line is filled up with commas, which are no sites, to
    // match the non-sites that line() puts there.
    r.resize(std::max(r.size(), b.size()), ',');
    for (std::size_t p = from; p < r.size(); ++p) {
        // Past the end of taxon 2's line there is no site, so the reference's surplus ones become
        // commas: GT-C against "A T" ends as "G,-,". The hyphen stays, as a gap counts as a site.
        const bool site = p < b.size() && IsSiteCharacter(b[p]);
        if (site != IsSiteCharacter(r[p])) {
            r[p] = site ? 'A' : ',';
        }
    }
}

TEST(ConversionTest, CollectsExactlyTheSitesOfMixedLines) {
    MixedLines gen;
    for (int round = 0; round < 400; ++round) {
        // The direction changes every round and the density every second one, so any four rounds
        // in a row cover all four pairs.
        const ConversionMode mode = round % 2 == 0 ? kToPoint : kToNormal;
        // Dense rounds size the matrix exactly from the header, so that the
        // rows end close behind the last sites.
        const bool dense = round % 4 >= 2;
        std::string r1 = "A         " + gen.reference(gen.width());
        const std::string b1 = "B         " + gen.line(r1.substr(10), gen.delta(), dense);
        // Comes after the line of taxon 2 is made, since that line is drawn from the reference and
        // decides where the reference may have sites. The name's ten characters are left out here
        // and in the calls of PickSites for the first block; later blocks have no names and start
        // at 0.
        SitesWhereTaxonTwoHasThem(r1, b1, 10);
        const std::string c1 = "C         " + gen.alike(b1.substr(10));
        std::string r2 = gen.reference(gen.width());
        const std::string b2 = gen.line(r2, gen.delta(), dense);
        SitesWhereTaxonTwoHasThem(r2, b2, 0);
        const std::string c2 = gen.alike(b2);
        std::string rows[3];
        std::string ignored;
        PickSites(mode, b1, r1, 10, rows[1], rows[0]);
        // The reference row was already collected along with taxon 2, so taxon 3's copy of it is
        // thrown away; adding it to rows[0] would double that row.
        PickSites(mode, c1, r1, 10, rows[2], ignored);
        PickSites(mode, b2, r2, 0, rows[1], rows[0]);
        PickSites(mode, c2, r2, 0, rows[2], ignored);
        // Rounds that are not dense claim a single site, so the matrix has to grow past the
        // header's number while the lines are read.
        const std::string header = "3 " + std::to_string(dense ? rows[1].size() : 1) + "\n";
        const std::string input =
            header + r1 + "\n" + b1 + "\n" + c1 + "\n\n" + r2 + "\n" + b2 + "\n" + c2 + "\n";

        // The plain loops are checked against the expected rows first, so their output can then
        // serve as the measure for the wide ones. A failure here points at the shared rules or the
        // generator, and one further down at a wide loop.
        const Converted plain = Convert(mode, input, InstructionTier::Plain);
        ASSERT_TRUE(plain.outcome.ok) << plain.outcome.problem << "\n" << input;
        ASSERT_EQ(plain.outcome.siteCount, rows[1].size()) << input;
        for (std::size_t t = 0; t < 3; ++t) {
            ASSERT_EQ(Row(plain.matrix, t), rows[t]) << "row " << t << "\n" << input;
        }
        for (const InstructionTier loops : {InstructionTier::Sse, InstructionTier::Avx2}) {
            const Converted wide = Convert(mode, input, loops);
            // Used only to label failures; the tier passed to Convert chooses the loops.
            const int width = loops == InstructionTier::Sse ? 16 : 32;
            ASSERT_TRUE(wide.outcome.ok) << width << ": " << wide.outcome.problem << "\n" << input;
            ASSERT_EQ(wide.output, plain.output) << width << "\n" << input;
            ASSERT_EQ(wide.outcome.siteCount, rows[1].size()) << width << "\n" << input;
            for (std::size_t t = 0; t < 3; ++t) {
                ASSERT_EQ(Row(wide.matrix, t), rows[t]) << width << ", row " << t << "\n" << input;
            }
        }
    }
}

}  // namespace
}  // namespace tavlo
