#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "count/distance_model.h"
#include "output/matrix_value.h"

namespace tavlo {
namespace {

struct ModelCase {
    const char* name;
    std::uint64_t diffs;
    std::uint64_t compared;
    std::uint64_t transitions;
};

// Small distances, where a logarithm of a quotient near 1 loses digits, middling
// ones, and both sides of each logarithm's saturation.
constexpr ModelCase kModelCases[] = {
    {"one_in_three", 1, 3, 0},
    {"one_in_ten_thousand", 1, 10'000, 1},
    {"three_in_twenty_thousand", 3, 20'000, 2},
    {"tenth", 1'000, 10'000, 600},
    {"transversions_only", 37, 210, 0},
    {"transitions_only", 37, 210, 37},
    {"half_the_quotient", 3, 8, 1},
    {"near_jc69_saturation", 2'999, 4'000, 1'000},
    {"near_k2p_transition_saturation", 4'998, 10'000, 4'997},
    {"near_k2p_transversion_saturation", 4'999, 10'000, 1},
    {"a_million_sites", 123'457, 1'000'000, 80'000},
};

// The textbook formulas, from the proportions, in extended precision.
long double Jc69(const ModelCase& c) {
    const long double p = static_cast<long double>(c.diffs) / static_cast<long double>(c.compared);
    return -0.75L * std::log(1.0L - 4.0L * p / 3.0L);
}

long double K2p(const ModelCase& c) {
    const auto sites = static_cast<long double>(c.compared);
    const long double transitions = static_cast<long double>(c.transitions) / sites;
    const long double transversions = static_cast<long double>(c.diffs - c.transitions) / sites;
    return -0.5L * std::log(1.0L - 2.0L * transitions - transversions) -
           0.25L * std::log(1.0L - 2.0L * transversions);
}

// The value as the matrix file writes it at 17 decimals, read back, by both
// ways of writing.
double Written(const PairCount& pair, DistanceModel model, const ProcessSettings& s) {
    std::string plain;
    AppendPairValue(plain, pair, s, model);
    std::string fast;
    MatrixValueWriter(s, model).appendRow(fast, &pair, 1);
    EXPECT_EQ(fast, plain);
    return std::strtod(plain.c_str(), nullptr);
}

// Every corrected distance is written from its double, not from a 32-bit
// value: it agrees with the formula to 1e-13 of itself, under --percent too.
TEST(DistanceModelTest, ModelsAreWrittenInDoublePrecision) {
    ProcessSettings s;
    s.decimalPlaces = 17;
    ProcessSettings percent = s;
    percent.asPercent = true;
    for (const ModelCase& c : kModelCases) {
        const PairCount pair{c.diffs, c.compared, c.transitions};
        for (const DistanceModel model : {DistanceModel::Jc69, DistanceModel::K2p}) {
            const auto want = static_cast<double>(model == DistanceModel::Jc69 ? Jc69(c) : K2p(c));
            SCOPED_TRACE(std::string(c.name) + " " + std::string(ModelName(model)));
            ASSERT_TRUE(std::isfinite(want) && want > 0);
            EXPECT_NEAR(CorrectedDistance(pair, model), want, 1e-13 * want);
            EXPECT_NEAR(Written(pair, model, s), want, 1e-13 * want);
            EXPECT_NEAR(Written(pair, model, percent), 100 * want, 1e-13 * 100 * want);
        }
    }
}

// Gamma rates (Jin and Nei 1990) from the proportions, in extended precision:
// 3/4 a [(1 - 4/3 p)^(-1/a) - 1] and a/2 [(1 - 2P - Q)^(-1/a) - 1] + a/4
// [(1 - 2Q)^(-1/a) - 1]. A power near 1 less 1 would cancel the digits of a
// large shape's small distance even in extended precision, so the power is
// taken from its logarithm.
long double PowerLessOne(long double x, long double a) { return std::expm1(-std::log1p(-x) / a); }

long double Jc69Gamma(const ModelCase& c, long double a) {
    const long double p = static_cast<long double>(c.diffs) / static_cast<long double>(c.compared);
    return 0.75L * a * PowerLessOne(4.0L * p / 3.0L, a);
}

long double K2pGamma(const ModelCase& c, long double a) {
    const auto sites = static_cast<long double>(c.compared);
    const long double transitions = static_cast<long double>(c.transitions) / sites;
    const long double transversions = static_cast<long double>(c.diffs - c.transitions) / sites;
    return 0.5L * a * PowerLessOne(2.0L * transitions + transversions, a) +
           0.25L * a * PowerLessOne(2.0L * transversions, a);
}

// With gamma rates too every distance agrees with the formula to 1e-13 of
// itself, the small ones included, as computed and as written.
TEST(DistanceModelTest, GammaRatesInDoublePrecision) {
    for (const double alpha : {0.05, 0.5, 1.0, 2.0, 250.0}) {
        ProcessSettings s;
        s.decimalPlaces = 17;
        s.gamma = alpha;
        ProcessSettings percent = s;
        percent.asPercent = true;
        for (const ModelCase& c : kModelCases) {
            const PairCount pair{c.diffs, c.compared, c.transitions};
            for (const DistanceModel model : {DistanceModel::Jc69, DistanceModel::K2p}) {
                const auto a = static_cast<long double>(alpha);
                const auto want = static_cast<double>(
                    model == DistanceModel::Jc69 ? Jc69Gamma(c, a) : K2pGamma(c, a));
                SCOPED_TRACE(std::string(c.name) + " " + std::string(ModelName(model)) + " gamma " +
                             std::to_string(alpha));
                if (!std::isfinite(want)) {
                    // Past the largest double: no distance, as beyond saturation.
                    EXPECT_TRUE(std::isnan(CorrectedDistance(pair, model, alpha)));
                    EXPECT_TRUE(BeyondSaturation(pair, model, alpha));
                    continue;
                }
                ASSERT_GT(want, CorrectedDistance(pair, model));
                EXPECT_FALSE(BeyondSaturation(pair, model, alpha));
                EXPECT_NEAR(CorrectedDistance(pair, model, alpha), want, 1e-13 * want);
                EXPECT_NEAR(Written(pair, model, s), want, 1e-13 * want);
                EXPECT_NEAR(Written(pair, model, percent), 100 * want, 1e-13 * 100 * want);
            }
        }
    }
}

// Saturation is the same with gamma rates; a small shape near it takes the
// distance past the largest double, which is no distance either.
TEST(DistanceModelTest, GammaSaturation) {
    ProcessSettings s;
    s.decimalPlaces = 4;
    s.gamma = 0.5;
    const PairCount jc69Saturated{3, 4, 0};
    const PairCount k2pSaturated{5, 10, 5};
    EXPECT_TRUE(BeyondSaturation(jc69Saturated, DistanceModel::Jc69, s.gamma));
    EXPECT_TRUE(BeyondSaturation(k2pSaturated, DistanceModel::K2p, s.gamma));
    std::string text;
    AppendPairValue(text, jc69Saturated, s, DistanceModel::Jc69);
    MatrixValueWriter(s, DistanceModel::K2p).appendRow(text, &k2pSaturated, 1);
    EXPECT_EQ(text, "NaN NaN ");
    const PairCount near{2'999, 4'000, 1'000};
    EXPECT_FALSE(BeyondSaturation(near, DistanceModel::Jc69, 0.5));
    EXPECT_TRUE(BeyondSaturation(near, DistanceModel::Jc69, 0.001));
    s.gamma = 0.001;
    text.clear();
    MatrixValueWriter(s, DistanceModel::Jc69).appendRow(text, &near, 1);
    EXPECT_EQ(text, "NaN ");
}

// Under PairValueKind::Differences every pair is its whole count of
// differences in the field of a proportion at 0 decimals, whatever the
// decimals and precision, counts past 32 bits and pairs without compared
// sites (0) included, by both ways of writing.
TEST(DistanceModelTest, DifferencesAreWholeCounts) {
    const PairCount pairs[] = {
        {0, 0, 0}, {7, 10, 3}, {123, 1'000, 0}, {5'000'000'000ULL, 9'000'000'000ULL, 0}};
    for (const int decimals : {0, 4, 17, 300}) {
        ProcessSettings s;
        s.value = PairValueKind::Differences;
        s.decimalPlaces = decimals;
        s.precision = decimals == 17 ? ValuePrecision::Double : ValuePrecision::Single;
        std::string plain;
        for (const PairCount& pair : pairs) {
            AppendPairValue(plain, pair, s, DistanceModel::P);
        }
        std::string fast;
        MatrixValueWriter(s).appendRow(fast, pairs, std::size(pairs));
        EXPECT_EQ(plain, "0   7   123 5000000000 ");
        EXPECT_EQ(fast, plain);
    }
}

// The default p stays the single-precision value of stored files; under
// ValuePrecision::Double it is the whole quotient, in every value form.
TEST(DistanceModelTest, PrecisionOfThePDistance) {
    struct Row {
        bool percent;
        bool similarity;
        ValuePrecision precision;
        const char* text;
    };
    const Row rows[] = {
        {false, false, ValuePrecision::Single, "0.333333343267441"},
        {false, false, ValuePrecision::Double, "0.333333333333333"},
        {true, false, ValuePrecision::Single, "33.333334326744080"},
        {true, false, ValuePrecision::Double, "33.333333333333329"},
        {false, true, ValuePrecision::Single, "0.666666656732559"},
        {false, true, ValuePrecision::Double, "0.666666666666667"},
        {true, true, ValuePrecision::Double, "66.666666666666671"},
    };
    for (const Row& r : rows) {
        ProcessSettings s;
        s.decimalPlaces = 15;
        s.asPercent = r.percent;
        s.asSimilarity = r.similarity;
        s.precision = r.precision;
        std::string plain;
        AppendMatrixValue(plain, 1, 3, s);
        std::string fast;
        MatrixValueWriter(s).append(fast, 1, 3);
        EXPECT_EQ(plain.substr(plain.find_first_not_of(' ')), std::string(r.text) + " ");
        EXPECT_EQ(fast, plain);
    }
    // Jukes-Cantor for 1 in 3 as the formula gives it in double precision.
    ProcessSettings s;
    s.decimalPlaces = 15;
    std::string jc69;
    AppendPairValue(jc69, {1, 3, 0}, s, DistanceModel::Jc69);
    EXPECT_EQ(jc69, "0.440839998676589 ");
    // A model is the same double whichever precision p is held in.
    s.precision = ValuePrecision::Double;
    std::string again;
    AppendPairValue(again, {1, 3, 0}, s, DistanceModel::Jc69);
    EXPECT_EQ(again, jc69);
}

}  // namespace
}  // namespace tavlo
