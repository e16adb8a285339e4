#include <gtest/gtest.h>

#include <string>

#include "matrix_value.h"
#include "number_format.h"

namespace tavlo {
namespace {

struct FixedCase {
    double value;
    int decimals;
    const char* text;
};

class FixedTest : public testing::TestWithParam<FixedCase> {};

TEST_P(FixedTest, RoundsHalfUpOnSeventeenDigits) {
    std::string out;
    AppendFixed(out, GetParam().value, GetParam().decimals);
    EXPECT_EQ(out, GetParam().text);
}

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

struct ValueCase {
    std::uint64_t diffs;
    std::uint64_t compared;
    int asPercent;
    int asSimilarity;
    int decimals;
    const char* text;
};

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

INSTANTIATE_TEST_SUITE_P(
    Table, MatrixValueTest,
    testing::Values(ValueCase{1, 6, 0, 0, 0, "0   "}, ValueCase{1, 2, 0, 0, 0, "1   "},
                    ValueCase{2, 12, 0, 0, 4, "0.1667 "}, ValueCase{1, 32, 1, 0, 2, " 3.13 "},
                    ValueCase{1, 32, 1, 0, 0, "    3 "}, ValueCase{2, 12, 1, 1, 2, " 83.33 "},
                    ValueCase{4, 11, 1, 1, 2, " 63.64 "}, ValueCase{2, 12, 0, 1, 4, "0.8333 "},
                    ValueCase{0, 5, 1, 1, 0, "   100 "}, ValueCase{1, 3, 0, 0, 10, "0.3333333433 "},
                    ValueCase{0, 0, 0, 0, 4, "NaN "}, ValueCase{0, 0, 1, 0, 4, "  NaN "},
                    ValueCase{0, 0, 1, 1, 4, "   NaN "}));

TEST(CountTest, RightJustifiesAndGrows) {
    std::string out;
    AppendCount(out, 12, 5);
    AppendCount(out, 1234567, 5);
    EXPECT_EQ(out, "   121234567");
}

// The integer shortcut must agree with the 17-digit text everywhere: on every
// proportion of small counts in all four forms, and on arbitrary doubles.
TEST(FixedTest, ShortcutAgreesWithTheDigitString) {
    std::string fast;
    std::string slow;
    const auto check = [&](double v, int decimals) {
        fast.clear();
        slow.clear();
        AppendFixed(fast, v, decimals);
        AppendFixedFromDigits(slow, v, decimals);
        ASSERT_EQ(fast, slow) << v << " at " << decimals;
    };
    for (std::uint64_t compared = 1; compared <= 700; ++compared) {
        for (std::uint64_t diffs = 0; diffs <= compared; ++diffs) {
            const double p = static_cast<float>(static_cast<double>(diffs) / compared);
            for (const int decimals : {0, 1, 2, 3, 4, 6, 9, 13, 14, 15}) {
                check(p, decimals);
                check(100.0 * p, decimals);
                check(1.0 - p, decimals);
                check(100.0 - 100.0 * p, decimals);
            }
        }
    }
    std::uint64_t state = 88172645463325252ULL;
    for (int i = 0; i < 2'000'000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const double v = static_cast<double>(state >> 11) / static_cast<double>(1ULL << 53) *
                         (i % 2 == 0 ? 1.0 : 1000.0);
        check(v, static_cast<int>(state % 16));
    }
}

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

TEST(MatrixValueWriterTest, RemembersTheSameTextItWouldWrite) {
    for (const int decimals : {0, 4, 12, 30}) {
        for (int form = 0; form < 4; ++form) {
            ProcessSettings s;
            s.asPercent = form & 1;
            s.asSimilarity = form >> 1;
            s.decimalPlaces = decimals;
            MatrixValueWriter writer(s, 600'000);
            std::string cached;
            std::string plain;
            // Far more proportions than the writer has room for, most seen twice.
            for (std::uint64_t i = 0; i < 300'000; ++i) {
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

}  // namespace
}  // namespace tavlo
