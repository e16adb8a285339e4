// Generated well-formed alignments: normal -> point -> normal gives the input
// back, both forms fill the SiteMatrix with the generated sites, and the
// matrix and statistics files are the same from either form.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "base/text_writer.h"
#include "convert/conversion_pass.h"
#include "distance_pass.h"
#include "input/line_reader.h"
#include "native_line_ends.h"
#include "tavlo/tavlo.h"

namespace tavlo {
namespace {

// One generated case with the results the test expects of it. The texts carry layout such as
// spaces, separators and the header, while sites holds the bare characters in taxon order.
struct Alignment {
    std::string text;                // as a file holds it
    std::string expectedBack;        // the same with LF line ends
    std::vector<std::string> sites;  // every taxon's site characters
    // True only when a taxon after the first equals the letter drawn for its column. False does
    // not rule out agreement: a column turned into a shared gap counts only if its drawn letter
    // was '-' too.
    bool hasAgreement = false;       // some taxon agrees with taxon 1 somewhere
};

class Generator {
public:
    // The seed fixes the whole sequence of cases, so a failing case comes up again under the same
    // number with the same standard library.
    explicit Generator(unsigned seed) : random_(seed) {}

    // Draws the sites block by block, adding each character both to the printed line and to the
    // bare sites, then puts header, names and separators around the printed lines. Keeping the two
    // side by side gives an expected matrix that owes nothing to the parser.
    Alignment next() {
        const std::size_t taxa = pick(1, 9);
        const std::size_t blocks = pick(1, 4);
        // Site characters other than '.', which stands for agreement in the
        // point form; a few letters most of the time, with gaps.
        std::string alphabet = "-ACGT";
        // The second draw happens only when the first fails, so this set comes up in 1/3 of the
        // cases, the longer letter set in 2/9 and "-ACGT" in 4/9. None of them may hold a space or
        // '.', which have meanings of their own in the text.
        if (chance(3)) {
            alphabet = "-/09:;<=>?@AZ[\\]^_`az";
        } else if (chance(3)) {
            alphabet = "-ACDEFGHIKLMNPQRSTVWY";
        }
        const bool crlf = chance(4);
        const char* nl = crlf ? "\r\n" : "\n";

        Alignment a;
        a.sites.assign(taxa, "");
        std::vector<std::vector<std::string>> lines(blocks, std::vector<std::string>(taxa));
        for (std::size_t b = 0; b < blocks; ++b) {
            const std::size_t width = pick(1, 40);
            // Zero means no grouping. With a group of 10 and a width of 25, spaces go in before
            // columns 10 and 20, and none at the start of the line.
            const std::size_t group = chance(2) ? pick(1, 10) : 0;
            for (std::size_t col = 0; col < width; ++col) {
                const bool commonGap = chance(12);
                // Drawn once for each column, before the taxa. Taxon 0 keeps it unless the column
                // becomes a shared gap; a later taxon swaps it one time in three, and may draw the
                // same letter again.
                const char reference = alphabet[pick(0, alphabet.size() - 1)];
                for (std::size_t t = 0; t < taxa; ++t) {
                    char c = reference;
                    if (commonGap) {
                        c = '-';
                    } else if (t > 0 && chance(3)) {
                        c = alphabet[pick(0, alphabet.size() - 1)];
                    }
                    a.hasAgreement = a.hasAgreement || (t > 0 && c == reference);
                    if (group != 0 && col != 0 && col % group == 0) {
                        lines[b][t] += ' ';
                    }
                    lines[b][t] += c;
                    a.sites[t] += c;
                }
            }
            // Spaces past the end of a line are no sites.
            for (std::size_t t = 1; t < taxa; ++t) {
                // Begins at taxon 1, so the first line of a block never gets trailing spaces. The
                // spaces go into the printed line alone, and the text expected back keeps them.
                if (chance(8)) {
                    lines[b][t].append(pick(1, 3), ' ');
                }
            }
        }

        std::string& s = a.text;
        // Every taxon gets one character for each column, so the length of the first row is the
        // site count of all.
        s = std::to_string(taxa) + " " + std::to_string(a.sites[0].size()) + nl;
        for (std::size_t t = 0; t < taxa; ++t) {
            std::string name = "T" + std::to_string(t) + (chance(2) ? "_sp" : "");
            // Pads the name to the ten columns of a strict PHYLIP name field. The longest name,
            // such as "T8_sp", has five characters, so nothing is cut off.
            name.resize(10, ' ');
            s += name + lines[0][t] + nl;
        }
        for (std::size_t b = 1; b < blocks; ++b) {
            // The first separator keeps its spaces; later ones are written as
            // empty lines, so only empty ones come back.
            s += b == 1 && chance(4) ? std::string(pick(1, 3), ' ') : "";
            s += nl;
            for (std::size_t extra = chance(5) ? pick(1, 2) : 0; extra > 0; --extra) {
                s += nl;
            }
            for (std::size_t t = 0; t < taxa; ++t) {
                s += lines[b][t] + nl;
            }
        }
        // The text may end in an extra empty line, in the plain line end, or without the last line
        // end; the round trip must give back each of these endings.
        if (chance(4)) {
            s += nl;
        } else if (chance(4)) {
            // Takes off the whole line end, two characters for CRLF, so that no lone '\r' stays
            // behind.
            s.resize(s.size() - std::string(nl).size());
        }
        a.expectedBack = s;
        if (crlf) {
            std::string lf;
            for (std::size_t i = 0; i < s.size(); ++i) {
                // Drops a '\r' only when '\n' follows it, with a bounds check for the last
                // character.
                if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) {
                    lf += s[i];
                }
            }
            a.expectedBack = lf;
        }
        return a;
    }

    // Draws from the same random sequence as next(), so the order of the two calls is part of what
    // makes a case repeatable.
    ProcessSettings settings() {
        ProcessSettings s;
        s.asPercent = chance(2);
        s.asSimilarity = chance(2);
        s.decimalPlaces = static_cast<int>(pick(0, 12));
        return s;
    }

private:
    // Both bounds can come up, and lo must not exceed hi.
    std::size_t pick(std::size_t lo, std::size_t hi) {
        return std::uniform_int_distribution<std::size_t>(lo, hi)(random_);
    }
    // True once in oneIn draws on average: chance(4) is true for a drawn 1 and false for 2, 3 and
    // 4.
    bool chance(std::size_t oneIn) { return pick(1, oneIn) == 1; }

    std::mt19937 random_;
};

// What one conversion leaves behind. After a failed conversion rows stays empty, because neither
// the copying nor the distance pass runs.
struct Processed {
    ConversionOutcome outcome;
    std::string out;
    std::string pdist;
    std::string stat;
    std::vector<std::string> rows;
};

// Runs the conversion and then the distances in memory, with the matrix that the conversion fills
// as the only input of the second step.
Processed Process(const std::string& input, ConversionMode mode, const ProcessSettings& settings) {
    Processed p;
    LineReader in;
    in.openMemory(input);
    TextWriter out;
    TextWriter pdist;
    TextWriter stat;
    out.attachMemory(&p.out);
    pdist.attachMemory(&p.pdist);
    stat.attachMemory(&p.stat);
    SiteMatrix matrix;
    p.outcome = ConversionPass(in, out, pdist, mode, matrix);
    if (p.outcome.ok) {
        for (std::size_t r = 0; r < matrix.rows(); ++r) {
            // Copied before DistancePass gets the matrix, so the rows show what the conversion
            // itself stored. The explicit length leaves out whatever lies past the last site.
            p.rows.emplace_back(matrix.row(r), matrix.siteCount());
        }
        DistancePass(pdist, stat, settings, matrix, 1);
    }
    std::string ignored;
    // The writers are closed before p is returned, while the strings they were given still belong
    // to it.
    out.close(ignored);
    pdist.close(ignored);
    stat.close(ignored);
    return p;
}

TEST(RoundTripProperty, PointFormConvertsBackAndGivesTheSameDistances) {
    Generator generate(20240611);
    int withDots = 0;
    for (int n = 0; n < 400; ++n) {
        const Alignment a = generate.next();
        const ProcessSettings settings = generate.settings();
        SCOPED_TRACE("case " + std::to_string(n) + ":\n" + a.text);

        const Processed point = Process(a.text, ConversionMode::NormalToPoint, settings);
        ASSERT_TRUE(point.outcome.ok) << point.outcome.line << ": " << point.outcome.problem;
        // Reads the point form just written, with the same settings, so a difference in the
        // distances can come only from the form of the input.
        const Processed back = Process(point.out, ConversionMode::PointToNormal, settings);
        ASSERT_TRUE(back.outcome.ok) << back.outcome.line << ": " << back.outcome.problem;

        EXPECT_EQ(back.out, NativeLineEnds(a.expectedBack));
        const std::size_t taxa = a.sites.size();
        // With a single taxon there are no pairs to compare, and the conversion is expected to
        // report no stored sites.
        if (taxa > 1) {
            EXPECT_EQ(point.rows, a.sites);
            EXPECT_EQ(back.rows, a.sites);
        } else {
            EXPECT_EQ(point.outcome.siteCount, 0U);
        }
        EXPECT_EQ(back.pdist, point.pdist);
        EXPECT_EQ(back.stat, point.stat);
        if (a.hasAgreement) {
            EXPECT_NE(point.out.find('.'), std::string::npos);
            ++withDots;
        }
        // EXPECT failures do not end the test, so this stops at the first bad case instead of
        // printing up to 400 alignments.
        if (testing::Test::HasFailure()) {
            return;
        }
    }
    // The generator must make the conversion do something most of the time.
    EXPECT_GT(withDots, 200);
}

}  // namespace
}  // namespace tavlo
