// Counting pairs from the taxa's differences against counting them over all
// sites, and the close-pair search, on generated outbreaks in memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/parallel_for.h"
#include "count/pair_counts.h"
#include "count/site_rules.h"
#include "outbreak_gen.h"
#include "sparse/close_pair_search.h"
#include "sparse/difference_counts.h"
#include "sparse/matrix_differences.h"

namespace tavlo::bench {
namespace {

// Measures three ways of getting pairwise differences from generated genomes: counting over the
// site matrix, counting from a set of recorded differences, and searching only for pairs within a
// difference limit. OutbreakOf builds the matrix, the difference sets and their counters once per
// genome count, and the benchmarks then share them read-only. Its call stands before the timed
// loops, so generation and preparation stay out of the measured time. The two full counts report
// pairs per second, while the search reports its tallies and the number of pairs found.
constexpr std::size_t kSites = 29903;

// Members are destroyed in reverse order, so a counter goes before the set it was built from; keep
// each set declared ahead of its counter.
struct Loaded {
    SiteMatrix matrix;
    std::unique_ptr<DifferenceSet> set;
    std::unique_ptr<DifferenceCounter> counter;
    // The same under the rules of surveillance: A, C, G and T only.
    std::unique_ptr<DifferenceSet> acgtSet;
    std::unique_ptr<DifferenceCounter> acgt;
};

// The recoding of the set and the counter built on it both take these rules, and the two must
// agree.
constexpr SiteRules kAcgtOnly{true, SiteDrop::NonAcgt, DistanceModel::P};

// Returned references stay valid as further sizes are added, because the map holds pointers to the
// loaded data. Nothing locks the cache, so calls must come from one thread at a time.
const Loaded& OutbreakOf(std::size_t genomes) {
    static std::map<std::size_t, std::unique_ptr<Loaded>> cache;
    auto& slot = cache[genomes];
    if (!slot) {
        slot = std::make_unique<Loaded>();
        const Outbreak outbreak({genomes, kSites, 1});
        SiteMatrix& m = slot->matrix;
        m.reset(genomes, kSites);
        m.setSiteCount(kSites);
        std::vector<std::uint32_t> chain;
        std::string record;
        for (std::size_t g = 0; g < genomes; ++g) {
            record.resize(outbreak.recordSize(g));
            outbreak.writeRecord(g, record.data(), chain);
            // The sites stand between the name's line and the last line end.
            const std::size_t at = record.find('\n') + 1;
            std::memcpy(m.row(g), record.data() + at, kSites);
            // Drops the record's first character and the line end: with ">ab\n", at is 4 and
            // substr(1, 2) gives "ab".
            m.labels.push_back(record.substr(1, at - 2));
        }
        slot->set = std::make_unique<DifferenceSet>(MatrixDifferences(m, 0));
        slot->counter = std::make_unique<DifferenceCounter>(*slot->set, SiteRules{});
        slot->counter->prepareFast(0);
        slot->acgtSet =
            std::make_unique<DifferenceSet>(slot->set->recoded(SiteCode(kAcgtOnly, false)));
        slot->acgt = std::make_unique<DifferenceCounter>(*slot->acgtSet, kAcgtOnly);
    }
    return *slot;
}

// Each iteration covers every unordered pair once: 5000 taxa make 5000 * 4999 / 2 = 12,497,500
// pairs.
void SetPairs(benchmark::State& state, std::size_t taxa) {
    state.counters["pairs/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(taxa) *
                               static_cast<double>(taxa - 1) / 2,
                           benchmark::Counter::kIsRate);
}

void BM_EveryPairOverSites(benchmark::State& state) {
    const Loaded& l = OutbreakOf(static_cast<std::size_t>(state.range(0)));
    const SiteMatrix& m = l.matrix;
    PairCounter counter(m, 0);
    PairCounts counts;
    for (auto _ : state) {
        std::uint64_t total = 0;
        // Starts at 1 because row 0 has no earlier row to pair with.
        for (std::size_t first = 1; first < m.rows();) {
            const std::size_t last = RowBlockEnd(first, m.rows());
            counter.countRows(first, last, counts);
            total += counts[counts.size() - 1].diffs;
            first = last;
        }
        benchmark::DoNotOptimize(total);
    }
    SetPairs(state, m.rows());
}

void BM_EveryPairFromDifferences(benchmark::State& state) {
    const Loaded& l = OutbreakOf(static_cast<std::size_t>(state.range(0)));
    const std::size_t taxa = l.set->taxa();
    for (auto _ : state) {
        std::atomic<std::uint64_t> total{0};
        // Rows in chunks, each with its own row of lookups.
        constexpr std::size_t kChunk = 64;
        // Rounds up so that a short last chunk is kept: 5000 taxa give 79 chunks, the last holding
        // rows 4992 to 4999.
        ParallelFor(ResolveThreads(0), (taxa + kChunk - 1) / kChunk, [&](std::size_t c) {
            DifferenceCounter::Row row(*l.counter, true);
            std::uint64_t sum = 0;
            for (std::size_t e = c * kChunk; e < std::min(taxa, (c + 1) * kChunk); ++e) {
                row.select(e);
                for (std::size_t j = 0; j < e; ++j) {
                    sum += row.count(j).diffs;
                }
            }
            // Relaxed order is enough, since the atomic carries only a sum and publishes no other
            // data.
            total.fetch_add(sum, std::memory_order_relaxed);
        });
        benchmark::DoNotOptimize(total.load());
    }
    SetPairs(state, taxa);
}

// Arguments: genomes, the most differences, and 1 for A, C, G and T only.
void BM_ClosePairs(benchmark::State& state) {
    const Loaded& l = OutbreakOf(static_cast<std::size_t>(state.range(0)));
    const DifferenceCounter& counter = state.range(2) != 0 ? *l.acgt : *l.counter;
    SearchTally tally;
    std::size_t found = 0;
    for (auto _ : state) {
        found =
            FindClosePairs(counter, static_cast<std::uint64_t>(state.range(1)), 0, &tally).size();
    }
    state.counters["groups"] = static_cast<double>(tally.groups);
    state.counters["counted"] = static_cast<double>(tally.candidates);
    state.counters["found"] = static_cast<double>(found);
}

BENCHMARK(BM_EveryPairOverSites)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EveryPairFromDifferences)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
// At 200000 genomes there are 19,999,900,000 pairs, about a hundred times those at 20000; only
// this search runs at that size.
BENCHMARK(BM_ClosePairs)
    ->Args({20000, 5, 0})
    ->Args({20000, 12, 0})
    ->Args({20000, 5, 1})
    ->Args({200000, 5, 1})
    ->Args({200000, 12, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavlo::bench

BENCHMARK_MAIN();
