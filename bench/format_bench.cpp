// Formatting the rows of the two result files, per pair: the matrix values
// in each form and at several decimal counts, and the statistics counts,
// each beside the plain way of writing the same text.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "count/pair_counts.h"
#include "output/matrix_value.h"
#include "output/number_format.h"
#include "ratio_reporter.h"

namespace tavlo::bench {
namespace {

// 500 values in each of 200 rows make 100,000 pairs for one iteration.
constexpr std::size_t kRowLength = 500;
constexpr std::size_t kRows = 200;

// Counts as a 30,000-site alignment gives them: nearly every proportion
// distinct, or drawn from a few hundred that repeat.
std::vector<PairCount> Pairs(bool repeated) {
    std::vector<PairCount> pairs(kRowLength * kRows);
    // A fixed start gives the same pairs in every run. It must not be 0, since the shifts and XORs
    // below would then return 0 forever.
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (PairCount& pair : pairs) {
        // Both counts follow from this one draw, so limiting it to 0 to 299 limits the distinct
        // pairs to 300.
        const std::uint64_t draw = repeated ? next() % 300 : next();
        const std::uint64_t compared = 25000 + draw % 5000;
        // Keeps the differences below a third of the compared sites. A draw of 2 gives 25,002
        // compared and 15,838 % 8,334 = 7,504 differences. For large draws the product wraps,
        // which is well defined for unsigned values and only mixes them further.
        pair = {(draw * 7919) % (compared / 3), compared};
    }
    return pairs;
}

// Both lists are built on the first call and then kept, so a benchmark and its plain counterpart
// format the very same pairs. Callers fetch them before their loop, which keeps the building out
// of the measured time.
const std::vector<PairCount>& PairsOf(bool repeated) {
    static const std::vector<PairCount> distinct = Pairs(false);
    static const std::vector<PairCount> same = Pairs(true);
    return repeated ? same : distinct;
}

// Makes the reported rate one of pairs, at 100,000 an iteration, rather than of rows or whole
// texts.
void SetPairs(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kRowLength * kRows));
}

void BenchValues(benchmark::State& state, ProcessSettings settings, bool repeated) {
    const std::vector<PairCount>& pairs = PairsOf(repeated);
    // Made once outside the loop: its construction is not measured, and whatever it keeps between
    // rows carries over from one iteration to the next.
    MatrixValueWriter writer(settings);
    std::string text;
    for (auto _ : state) {
        // Clearing rather than making a new string lets later iterations reuse the memory, so
        // formatting is measured and not growth.
        text.clear();
        for (std::size_t r = 0; r < kRows; ++r) {
            // Row r starts at pair r * 500, so row 3 covers pairs 1,500 to 1,999 and the last row
            // ends with the list.
            writer.appendRow(text, &pairs[r * kRowLength], kRowLength);
        }
        benchmark::DoNotOptimize(text.data());
    }
    SetPairs(state);
}

// The yardstick for BenchValues: one call for each pair, with the settings handed over every time
// and nothing kept between values.
void BenchValuesPlain(benchmark::State& state, ProcessSettings settings, bool repeated) {
    const std::vector<PairCount>& pairs = PairsOf(repeated);
    std::string text;
    for (auto _ : state) {
        text.clear();
        for (const PairCount& c : pairs) {
            AppendMatrixValue(text, c.diffs, c.compared, settings);
        }
        benchmark::DoNotOptimize(text.data());
    }
    SetPairs(state);
}

void BenchCounts(benchmark::State& state) {
    const std::vector<PairCount>& pairs = PairsOf(false);
    std::string text;
    for (auto _ : state) {
        text.clear();
        for (std::size_t r = 0; r < kRows; ++r) {
            AppendCountPairs(text, &pairs[r * kRowLength], kRowLength);
        }
        benchmark::DoNotOptimize(text.data());
    }
    SetPairs(state);
}

// The ratio to BenchCounts means something only while both write the same text, so a change to the
// layout in AppendCountPairs has to be made here too.
void BenchCountsPlain(benchmark::State& state) {
    const std::vector<PairCount>& pairs = PairsOf(false);
    std::string text;
    for (auto _ : state) {
        text.clear();
        for (const PairCount& c : pairs) {
            AppendCount(text, c.diffs, 5);
            text.push_back('/');
            AppendCount(text, c.compared, 5);
            text.push_back(' ');
        }
        benchmark::DoNotOptimize(text.data());
    }
    SetPairs(state);
}

}  // namespace
}  // namespace tavlo::bench

int main(int argc, char** argv) {
    using namespace tavlo;
    using namespace tavlo::bench;
    benchmark::Initialize(&argc, argv);
    std::vector<Ratio> ratios;
    // Registers a writer and its plain counterpart with equal settings and pairs, and asks for
    // their ratio. The ratio finds its two sides by name, so the names given to Named must stay
    // those registered.
    const auto add = [&ratios](const std::string& name, ProcessSettings s, bool repeated) {
        benchmark::RegisterBenchmark(("Values/" + name).c_str(), BenchValues, s, repeated)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("Values_plain/" + name).c_str(), BenchValuesPlain, s,
                                     repeated)
            ->UseRealTime();
        ratios.push_back(
            {"values vs plain, " + name, Named("Values_plain/" + name), Named("Values/" + name)});
    };
    const char* forms[] = {"distance", "distance_percent", "similarity", "similarity_percent"};
    for (int form = 0; form < 4; ++form) {
        for (const bool repeated : {false, true}) {
            ProcessSettings s;
            // Bit 0 of form picks percent and bit 1 similarity: form 2 is similarity without
            // percent, matching forms[2]. The order of the names depends on this.
            s.asPercent = (form & 1) != 0;
            s.asSimilarity = (form >> 1) != 0;
            // The name says d4 while s keeps the default decimalPlaces, so the two have to be kept
            // in step.
            add(std::string(forms[form]) + "/d4/" + (repeated ? "repeated" : "distinct"), s,
                repeated);
        }
    }
    // Other decimal counts are tried on distances of distinct pairs only, which keeps the number
    // of benchmarks down.
    for (const int decimals : {0, 9, 14, 20, 100}) {
        ProcessSettings s;
        s.decimalPlaces = decimals;
        add("distance/d" + std::to_string(decimals) + "/distinct", s, false);
    }
    benchmark::RegisterBenchmark("Counts", BenchCounts)->UseRealTime();
    benchmark::RegisterBenchmark("Counts_plain", BenchCountsPlain)->UseRealTime();
    ratios.push_back({"counts vs plain", Named("Counts_plain"), Named("Counts")});

    // All benchmarks must be registered and the list of ratios complete by now, as the run below
    // reports through it.
    RatioReporter reporter(ratios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
