/*
 * Checks the text that proportions, percentages and counts become in the output. Tables of literal
 * texts pin down AppendFixed and AppendMatrixValue; the other tests mostly compare a fast path
 * with a slower one on the same input, which shows only that the two agree. So the tables anchor
 * the comparisons: AppendMatrixValue is the reference for MatrixValueWriter, and AppendCount for
 * AppendCountPairs. Generated inputs come from fixed starts and formulas, so a failure comes back
 * on the next run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "output/matrix_value.h"
#include "output/number_format.h"

namespace tavlo {
namespace {

struct FixedCase {
    double value;
    int decimals;
    const char* text;
};

// Tests are listed by what they check, not by a dump of their bytes.
void PrintTo(const FixedCase& c, std::ostream* os) {
    *os << c.value << " to " << c.decimals << " decimals";
}

class FixedTest : public testing::TestWithParam<FixedCase> {};

// The value is rounded from its 17 significant digits, not from its exact binary value, and a half
// goes up. 1.0 / 32 is exactly 0.03125, so four decimals give 0.0313, where rounding half to even
// would give 0.0312.
TEST_P(FixedTest, RoundsHalfUpOnSeventeenDigits) {
    std::string out;
    AppendFixed(out, GetParam().value, GetParam().decimals);
    EXPECT_EQ(out, GetParam().text);
}

// A third in single precision, widened: 0.33333334326744080 in 17 digits. The error of the float
// shows from the eighth decimal on, so ten decimals must end in 433, not 333.
constexpr double kThird = static_cast<double>(1.0F / 3.0F);

INSTANTIATE_TEST_SUITE_P(
    Table, FixedTest,
    testing::Values(
        FixedCase{1.0 / 32, 4, "0.0313"},  // a binary tie: printf gives 0.0312
        FixedCase{5.0 / 32, 4, "0.1563"}, FixedCase{100.0 / 32, 2, "3.13"}, FixedCase{0.5, 0, "1"},
        FixedCase{0.25, 1, "0.3"}, FixedCase{kThird, 20, "0.33333334326744080000"},
        FixedCase{kThird, 10, "0.3333333433"}, FixedCase{static_cast<double>(1.0F / 6.0F), 0, "0"},
        FixedCase{0.0, 4, "0.0000"}, FixedCase{0.0, 0, "0"}, FixedCase{1.0, 4, "1.0000"},
        FixedCase{100.0, 2, "100.00"}, FixedCase{0.99995, 4, "1.0000"},
        FixedCase{99.995, 2, "100.00"}, FixedCase{0.00005, 4, "0.0001"},
        FixedCase{0.00004, 4, "0.0000"}, FixedCase{0.000004, 4, "0.0000"}, FixedCase{12.5, 0, "13"},
        FixedCase{1e-300, 3, "0.000"}));

// The expected text includes the padding and the blank that ends each value, since columns line up
// only if both are right.
struct ValueCase {
    std::uint64_t diffs;
    std::uint64_t compared;
    bool asPercent;
    bool asSimilarity;
    int decimals;
    const char* text;
};

void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.diffs << "/" << c.compared << (c.asPercent ? " percent" : "")
        << (c.asSimilarity ? " similarity" : "") << " to " << c.decimals << " decimals";
}

class MatrixValueTest : public testing::TestWithParam<ValueCase> {};

TEST_P(MatrixValueTest, UsesTheFieldOfTheSettings) {
    const ValueCase& c = GetParam();
    ProcessSettings s;
    s.asPercent = c.asPercent;
    s.asSimilarity = c.asSimilarity;
    s.decimalPlaces = c.decimals;
    std::string out;
    AppendMatrixValue(out, c.diffs, c.compared, s);
    EXPECT_EQ(out, c.text);
}

// Percentages are right-justified, in five characters as distances and in six as similarities,
// then one blank: 1 of 32 is 3.125 and gives " 3.13 ". Fractions get no blanks in front. Zero
// sites compared give NaN in the same field. 1 of 3 at ten decimals shows that the proportion
// passes through a float.
INSTANTIATE_TEST_SUITE_P(
    Table, MatrixValueTest,
    testing::Values(ValueCase{1, 6, 0, 0, 0, "0   "}, ValueCase{1, 2, 0, 0, 0, "1   "},
                    ValueCase{2, 12, 0, 0, 4, "0.1667 "}, ValueCase{1, 32, 1, 0, 2, " 3.13 "},
                    ValueCase{1, 32, 1, 0, 0, "    3 "}, ValueCase{2, 12, 1, 1, 2, " 83.33 "},
                    ValueCase{4, 11, 1, 1, 2, " 63.64 "}, ValueCase{2, 12, 0, 1, 4, "0.8333 "},
                    ValueCase{0, 5, 1, 1, 0, "   100 "}, ValueCase{1, 3, 0, 0, 10, "0.3333333433 "},
                    ValueCase{0, 0, 0, 0, 4, "NaN "}, ValueCase{0, 0, 1, 0, 4, "  NaN "},
                    ValueCase{0, 0, 1, 1, 4, "   NaN "}));

// 12 is padded to five characters; 1234567 needs seven and is written whole, with no blank to part
// it from the count before.
TEST(CountTest, RightJustifiesAndGrows) {
    std::string out;
    AppendCount(out, 12, 5);
    AppendCount(out, 1234567, 5);
    EXPECT_EQ(out, "   121234567");
}

// The statistics text of a row, against the counts written one by one: at
// every change of length, and wider than the field.
TEST(CountTest, PairsAreWrittenAsTheCountsAre) {
    // Each power of ten comes with both neighbours, such as 99, 100 and 101, and the largest
    // 64-bit value adds the longest text, 20 digits.
    std::vector<std::uint64_t> counts{0, 1, 5, ~std::uint64_t{0}};
    for (std::uint64_t p = 10; p <= 10'000'000; p *= 10) {
        counts.insert(counts.end(), {p - 1, p, p + 1});
    }
    std::vector<PairCount> pairs;
    for (const std::uint64_t d : counts) {
        for (const std::uint64_t c : counts) {
            pairs.push_back({d, c});
        }
    }
    // Both strings start with text already in them, so a writer that overwrote the row instead of
    // appending to it would show.
    std::string fast = "T2           ";
    std::string plain = fast;
    AppendCountPairs(fast, pairs.data(), pairs.size());
    for (const PairCount& c : pairs) {
        AppendCount(plain, c.diffs, 5);
        plain.push_back('/');
        AppendCount(plain, c.compared, 5);
        plain.push_back(' ');
    }
    EXPECT_EQ(fast, plain);
}

// The integer shortcuts must agree with the 17-digit text everywhere: on
// every proportion of small counts in all four forms, and on arbitrary
// doubles. The quick rounding agrees with the exact one on more counts still.
TEST(FixedTest, ShortcutAgreesWithTheDigitString) {
    std::string fast;
    std::string slow;
    // RoundFixedExactly may decline a value, and then nothing is compared. Where it accepts,
    // RoundFixed must accept too and give the same integer; the reverse is not asked. ASSERT
    // macros return from the lambda only, which is why it returns nothing.
    const auto round = [](double v, int decimals) {
        std::uint64_t quick = 0;
        std::uint64_t exact = 0;
        if (RoundFixedExactly(v, decimals, exact)) {
            ASSERT_TRUE(RoundFixed(v, decimals, quick));
            ASSERT_EQ(quick, exact) << v << " at " << decimals;
        }
    };
    const auto check = [&](double v, int decimals) {
        fast.clear();
        slow.clear();
        AppendFixed(fast, v, decimals);
        AppendFixedFromDigits(slow, v, decimals);
        ASSERT_EQ(fast, slow) << v << " at " << decimals;
        round(v, decimals);
    };
    for (std::uint64_t compared = 1; compared <= 2000; ++compared) {
        for (std::uint64_t diffs = 0; diffs <= compared; ++diffs) {
            // Going through float and back gives the values that the matrix text is made from; the
            // other three forms are then computed from p in double.
            const double p = static_cast<float>(static_cast<double>(diffs) / compared);
            for (int decimals = 0; decimals <= 15; ++decimals) {
                for (const double v : {p, 100.0 * p, 1.0 - p, 100.0 - 100.0 * p}) {
                    // The texts are compared for up to 700 sites, about 15.7 million calls; the
                    // rounding alone runs on all 128 million.
                    if (compared <= 700) {
                        check(v, decimals);
                    } else {
                        round(v, decimals);
                    }
                }
            }
        }
    }
    // A xorshift generator: the state must not start at zero, because shifts and exclusive ors
    // would keep it there.
    std::uint64_t state = 88172645463325252ULL;
    for (int i = 0; i < 2'000'000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // The top 53 bits fill a double exactly, giving a value in [0, 1), or below 1000 on odd
        // turns. The number of decimals below uses the lowest four bits, which this shift drops.
        const double v = static_cast<double>(state >> 11) / static_cast<double>(1ULL << 53) *
                         (i % 2 == 0 ? 1.0 : 1000.0);
        check(v, static_cast<int>(state % 16));
        // Next to a half at the last decimal, where only exact arithmetic
        // tells which way the value goes.
        const int decimals = static_cast<int>(state % 10);
        const double scale = std::pow(10.0, decimals);
        // For 0.37 at one decimal this is (3 + 0.5) / 10 = 0.35. The division rounds, so the
        // result may lie on either side of the true half; the loop tries it, the double below and
        // the next ones above.
        double near = (std::floor(v * scale) + 0.5) / scale;
        for (int ulps = 0; ulps < 3 && near < 1e3; ++ulps) {
            check(near, decimals);
            check(std::nextafter(near, 0.0), decimals);
            near = std::nextafter(near, 1e3);
        }
    }
}

// Three digits, the point and 507 decimals make 511 characters.
TEST(FixedTest, LongestAcceptedValueFits) {
    std::string out;
    AppendFixed(out, 100.0, 507);
    EXPECT_EQ(out.size(), 511U);
    EXPECT_EQ(out.substr(0, 6), "100.00");
}

}  // namespace
}  // namespace tavlo

namespace tavlo {
namespace {

TEST(MatrixValueWriterTest, WritesValueByValueAsThePlainWayDoes) {
    for (const int decimals : {0, 4, 12, 16, 24, 30}) {
        for (int form = 0; form < 4; ++form) {
            ProcessSettings s;
            s.asPercent = (form & 1) != 0;
            s.asSimilarity = (form >> 1) != 0;
            s.decimalPlaces = decimals;
            // One writer serves all 600,000 values of a format, so whatever it keeps from one
            // value must not change a later one.
            MatrixValueWriter writer(s);
            std::string cached;
            std::string plain;
            // Many proportions, most seen twice, and missing values between.
            for (std::uint64_t i = 0; i < 300'000; ++i) {
                // The factor and the modulus share no divisor, so compared takes each value from 1
                // to 70,001 before it repeats. For i = 1 the pair is 1756 of 7920, and 7920 % 3 =
                // 0 then makes the second value a missing one.
                const std::uint64_t compared = 1 + (i * 7919) % 70'001;
                const std::uint64_t diffs = (i * 104'729) % (compared + 1);
                writer.append(cached, diffs, compared);
                writer.append(cached, 0, compared % 3);
                AppendMatrixValue(plain, diffs, compared, s);
                AppendMatrixValue(plain, 0, compared % 3, s);
            }
            ASSERT_EQ(cached, plain) << "decimals " << decimals << " form " << form;
        }
    }
}

// Whole rows as the distance pass writes them, against the values written one
// by one: every proportion of small counts, missing values, counts of far
// more sites, and (which counting never gives) more differences than sites.
TEST(MatrixValueWriterTest, RowsAreWrittenAsTheValuesAre) {
    std::vector<PairCount> pairs;
    for (std::uint64_t compared = 0; compared <= 300; ++compared) {
        for (std::uint64_t diffs = 0; diffs <= compared; ++diffs) {
            pairs.push_back({diffs, compared});
        }
    }
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    for (int i = 0; i < 20'000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // Shifting by 0 to 63 bits spreads the counts over all magnitudes. It cannot give the
        // largest 64-bit value, since a state of all ones is shifted by 63, so compared + 1 below
        // never wraps to zero.
        const std::uint64_t compared = state >> (state % 64);
        pairs.push_back({compared == 0 ? 0 : (state * 31) % (compared + 1), compared});
    }
    pairs.insert(pairs.end(), {{7, 3}, {~std::uint64_t{0}, 1}, {1, 0}});
    for (int decimals = 0; decimals <= 20; ++decimals) {
        for (int form = 0; form < 4; ++form) {
            ProcessSettings s;
            s.asPercent = (form & 1) != 0;
            s.asSimilarity = (form >> 1) != 0;
            s.decimalPlaces = decimals;
            MatrixValueWriter writer(s);
            std::string fast = "T2           ";
            std::string plain = fast;
            writer.appendRow(fast, pairs.data(), pairs.size());
            for (const PairCount& c : pairs) {
                AppendMatrixValue(plain, c.diffs, c.compared, s);
            }
            ASSERT_EQ(fast, plain) << "decimals " << decimals << " form " << form;
        }
    }
}

}  // namespace
}  // namespace tavlo
