#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "output/matrix_value.h"
#include "output/number_format.h"
#include "output/rounding_shortcuts.h"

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
    std::string plain;
    AppendMatrixValue(plain, c.diffs, c.compared, s);
    EXPECT_EQ(plain, c.text);
    std::string fast;
    MatrixValueWriter(s).append(fast, c.diffs, c.compared);
    EXPECT_EQ(fast, c.text);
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

// The text of `rounded` at `decimals`, as the shortcuts write it.
std::string RoundedText(std::uint64_t rounded, int decimals) {
    using Writer = char* (*)(char*, std::uint64_t);
    static constexpr auto kWriters = []<std::size_t... N>(std::index_sequence<N...>) {
        return std::array<Writer, sizeof...(N)>{&WriteRounded<static_cast<int>(N)>...};
    }
    (std::make_index_sequence<static_cast<std::size_t>(kMaxRoundedDecimals) + 1>());
    std::string text(static_cast<std::size_t>(decimals) + 5, ' ');
    char* end = kWriters[static_cast<std::size_t>(decimals)](text.data(), rounded);
    text.resize(static_cast<std::size_t>(end - text.data()));
    return text;
}

// Each shortcut, the quick tier and the 128-bit tier alone, must give the
// text of the code of record wherever it settles a value: on every
// proportion of small counts in all four forms, on arbitrary doubles, and
// next to a half at the last decimal, where only exact arithmetic tells
// which way a value goes. Each tier must settle most of those in its reach,
// or it would be tested on nothing.
TEST(FixedTest, EachShortcutGivesTheTextOfTheCodeOfRecord) {
    using Tier = bool (*)(double, int, std::uint64_t&);
    const std::array<std::pair<const char*, Tier>, 2> tiers = {
        {{"quick", &RoundFixedQuickly}, {"exact", &RoundFixedExactly}}};
    std::array<std::uint64_t, 2> settled{};
    std::uint64_t tried = 0;
    std::string record;
    const auto check = [&](double v, int decimals) {
        record.clear();
        AppendFixed(record, v, decimals);
        ++tried;
        for (std::size_t t = 0; t < tiers.size(); ++t) {
            std::uint64_t rounded = 0;
            if (tiers[t].second(v, decimals, rounded)) {
                ++settled[t];
                ASSERT_EQ(RoundedText(rounded, decimals), record)
                    << tiers[t].first << ": " << v << " at " << decimals;
            }
        }
    };
    for (std::uint64_t compared = 1; compared <= 700; ++compared) {
        for (std::uint64_t diffs = 0; diffs <= compared; ++diffs) {
            const double p = static_cast<float>(static_cast<double>(diffs) / compared);
            for (int decimals = 0; decimals <= 15; ++decimals) {
                for (const double v : {p, 100.0 * p, 1.0 - p, 100.0 - 100.0 * p}) {
                    check(v, decimals);
                }
            }
        }
    }
    std::uint64_t state = 88172645463325252ULL;
    for (int i = 0; i < 1'000'000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const double v = static_cast<double>(state >> 11) / static_cast<double>(1ULL << 53) *
                         (i % 2 == 0 ? 1.0 : 1000.0);
        check(v, static_cast<int>(state % 16));
        const int decimals = static_cast<int>(state % 10);
        const double scale = std::pow(10.0, decimals);
        double near = (std::floor(v * scale) + 0.5) / scale;
        for (int ulps = 0; ulps < 3 && near < 1e3; ++ulps) {
            check(near, decimals);
            check(std::nextafter(near, 0.0), decimals);
            near = std::nextafter(near, 1e3);
        }
        // Below a half by less than the 17 digits keep, so that they round
        // up, and by a little more, so that they do not.
        const double kept = std::pow(10.0, -(14 - decimals));
        for (const double below : {0.2, 0.45, 0.55, 0.8, 3.0}) {
            const double v2 = (std::floor(v * scale) + 0.5 - below * kept) / scale;
            if (v2 >= 0 && v2 < 1e3) {
                check(v2, decimals);
            }
        }
    }
    // The quick tier reaches only 10 of the 16 decimal counts tried.
    EXPECT_GT(settled[0], tried / 2 - tried / 8);
    EXPECT_GT(settled[1], tried / 2);
}

// On more counts still, where the text would take too long: the quick tier
// rounds as the exact one wherever both settle.
TEST(FixedTest, QuickTierRoundsAsTheExactOne) {
    for (std::uint64_t compared = 701; compared <= 2000; ++compared) {
        for (std::uint64_t diffs = 0; diffs <= compared; ++diffs) {
            const double p = static_cast<float>(static_cast<double>(diffs) / compared);
            for (int decimals = 0; decimals <= kQuickDecimals; ++decimals) {
                for (const double v : {p, 100.0 * p, 1.0 - p, 100.0 - 100.0 * p}) {
                    std::uint64_t quick = 0;
                    std::uint64_t exact = 0;
                    if (RoundFixedQuickly(v, decimals, quick) &&
                        RoundFixedExactly(v, decimals, exact)) {
                        ASSERT_EQ(quick, exact) << v << " at " << decimals;
                    }
                }
            }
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
// more sites, and (which counting never gives) more differences than sites;
// p in either precision, and the corrected distances, which are doubles.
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
        const std::uint64_t compared = state >> (state % 64);
        pairs.push_back({compared == 0 ? 0 : (state * 31) % (compared + 1), compared});
    }
    pairs.insert(pairs.end(), {{7, 3}, {~std::uint64_t{0}, 1}, {1, 0}});
    for (int decimals = 0; decimals <= 20; ++decimals) {
        for (const ValuePrecision precision : {ValuePrecision::Single, ValuePrecision::Double}) {
            for (int form = 0; form < 4; ++form) {
                ProcessSettings s;
                s.asPercent = (form & 1) != 0;
                s.asSimilarity = (form >> 1) != 0;
                s.decimalPlaces = decimals;
                s.precision = precision;
                MatrixValueWriter writer(s);
                std::string fast = "T2           ";
                std::string plain = fast;
                writer.appendRow(fast, pairs.data(), pairs.size());
                for (const PairCount& c : pairs) {
                    AppendMatrixValue(plain, c.diffs, c.compared, s);
                }
                ASSERT_EQ(fast, plain) << "decimals " << decimals << " form " << form
                                       << " precision " << static_cast<int>(precision);
            }
        }
    }
    // The models: counts that can be, transitions among the differences.
    std::vector<PairCount> counted;
    for (const PairCount& c : pairs) {
        if (c.diffs <= c.compared) {
            counted.push_back({c.diffs, c.compared, c.diffs / 3});
        }
    }
    for (int decimals = 0; decimals <= 20; ++decimals) {
        for (const DistanceModel model : {DistanceModel::Jc69, DistanceModel::K2p}) {
            for (const bool percent : {false, true}) {
                ProcessSettings s;
                s.asPercent = percent;
                s.decimalPlaces = decimals;
                MatrixValueWriter writer(s, model);
                std::string fast;
                std::string plain;
                writer.appendRow(fast, counted.data(), counted.size());
                for (const PairCount& c : counted) {
                    AppendPairValue(plain, c, s, model);
                }
                ASSERT_EQ(fast, plain) << "decimals " << decimals << " percent " << percent;
            }
        }
    }
}

}  // namespace
}  // namespace tavlo
