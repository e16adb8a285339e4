// The pair kernel against the plain byte loop, its thread scaling, and the
// distance pass with its formatting, on generated alignments in memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "alignment_gen.h"
#include "base/instruction_tier.h"
#include "base/text_writer.h"
#include "count/bit_planes.h"
#include "count/pair_counts.h"
#include "distance_pass.h"
#include "phylip_distance_pass.h"
#include "plain_counts.h"
#include "plain_process.h"
#include "ratio_reporter.h"

namespace tavlo::bench {
namespace {

const SiteMatrix& MatrixOf(std::size_t taxa, std::size_t sites, Letters letters) {
    static std::map<std::tuple<std::size_t, std::size_t, Letters>, std::unique_ptr<SiteMatrix>>
        cache;
    auto& slot = cache[{taxa, sites, letters}];
    if (!slot) {
        slot = std::make_unique<SiteMatrix>();
        FillMatrix(GenerateAlignment({taxa, sites, letters, 7}), *slot);
    }
    return *slot;
}

std::int64_t PairSites(const SiteMatrix& m) {
    const auto rows = static_cast<std::int64_t>(m.rows());
    return rows * (rows - 1) / 2 * static_cast<std::int64_t>(m.siteCount());
}

// Every pair's counts, in row blocks as the distance pass asks for them.
std::uint64_t CountAll(const SiteMatrix& m, unsigned threads, InstructionTier widest) {
    PairCounter counter(m, threads, widest);
    PairCounts counts;
    std::uint64_t total = 0;
    for (std::size_t first = 1; first < m.rows();) {
        const std::size_t last = RowBlockEnd(first, m.rows());
        counter.countRows(first, last, counts);
        total += counts[counts.size() - 1].diffs;
        first = last;
    }
    return total;
}

void BenchPlain(benchmark::State& state, const SiteMatrix& m) {
    for (auto _ : state) {
        std::uint64_t total = 0;
        for (std::size_t e = 1; e < m.rows(); ++e) {
            for (std::size_t j = 0; j < e; ++j) {
                total += CountPairPlain(m.row(e), m.row(j), m.siteCount()).diffs;
            }
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * PairSites(m));
}

// The same loop in the plain program, built at -O3, where GCC vectorises it.
void BenchPlainO3(benchmark::State& state, const SiteMatrix& m) {
    for (auto _ : state) {
        std::uint64_t total = 0;
        for (std::size_t e = 1; e < m.rows(); ++e) {
            for (std::size_t j = 0; j < e; ++j) {
                total += PlainPairCount(m.row(e), m.row(j), m.siteCount()).diffs;
            }
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * PairSites(m));
}

void BenchKernel(benchmark::State& state, const SiteMatrix& m, unsigned threads,
                 InstructionTier widest) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(CountAll(m, threads, widest));
    }
    state.SetItemsProcessed(state.iterations() * PairSites(m));
    state.counters["threads"] = threads;
}

// The count alone, the rows recoded beforehand.
void BenchThreads(benchmark::State& state, const SiteMatrix& m, unsigned threads,
                  InstructionTier widest) {
    PairCounter counter(m, threads, widest);
    PairCounts counts;
    for (auto _ : state) {
        for (std::size_t first = 1; first < m.rows();) {
            const std::size_t last = RowBlockEnd(first, m.rows());
            counter.countRows(first, last, counts);
            first = last;
        }
        benchmark::DoNotOptimize(counts.data());
    }
    state.SetItemsProcessed(state.iterations() * PairSites(m));
    state.counters["threads"] = threads;
}

// The machine's own ceiling for the thread scaling: `copies` whole counts of
// the same rows at once, each single-threaded on a thread of its own and
// sharing the recoded rows as the threads of one count do. Whatever slows the
// cores down when all of them work (shared caches and memory, a host that
// runs other work on them) slows these copies as much; and as nothing is
// shared out between them, they last as long as the slowest one.
void BenchCopies(benchmark::State& state, const SiteMatrix& m, unsigned copies) {
    const PairCounter counter(m, 1);
    std::vector<PairCounts> counts(copies);
    const auto countAll = [&](unsigned c) {
        for (std::size_t first = 1; first < m.rows();) {
            const std::size_t last = RowBlockEnd(first, m.rows());
            counter.countRows(first, last, counts[c]);
            first = last;
        }
    };
    for (auto _ : state) {
        std::vector<std::jthread> others;
        for (unsigned c = 1; c < copies; ++c) {
            others.emplace_back(countAll, c);
        }
        countAll(0);
        others.clear();
        benchmark::DoNotOptimize(counts[0].data());
    }
    state.SetItemsProcessed(state.iterations() * copies * PairSites(m));
    state.counters["copies"] = copies;
}

void BenchRecode(benchmark::State& state, const SiteMatrix& m, unsigned threads,
                 InstructionTier widest) {
    for (auto _ : state) {
        BitPlanes planes(m, threads, widest);
        benchmark::DoNotOptimize(planes.row(0));
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(m.rows() * m.siteCount()));
    state.counters["threads"] = threads;
}

void BenchDistancePass(benchmark::State& state, const SiteMatrix& m, unsigned threads,
                       InstructionTier widest) {
    std::string matrixText;
    std::string statisticsText;
    for (auto _ : state) {
        matrixText.clear();
        statisticsText.clear();
        TextWriter matrixFile;
        TextWriter statisticsFile;
        matrixFile.attachMemory(&matrixText);
        statisticsFile.attachMemory(&statisticsText);
        PhylipDistancePass(matrixFile, statisticsFile, ProcessSettings{}, m, threads, nullptr,
                           widest);
        std::string error;
        matrixFile.close(error);
        statisticsFile.close(error);
        benchmark::DoNotOptimize(matrixText.data());
    }
    state.SetItemsProcessed(state.iterations() * PairSites(m));
    state.counters["out_bytes"] = static_cast<double>(matrixText.size() + statisticsText.size());
}

const std::pair<InstructionTier, const char*> kTiers[] = {
    {InstructionTier::Avx512, "kernel_avx512"},
    {InstructionTier::Avx2, "kernel_avx2"},
    {InstructionTier::Sse, "kernel_sse"},
    {InstructionTier::Plain, "kernel_plain"},
};

}  // namespace
}  // namespace tavlo::bench

int main(int argc, char** argv) {
    using namespace tavlo;
    using namespace tavlo::bench;
    benchmark::Initialize(&argc, argv);

    const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
    std::vector<Ratio> ratios;

    // One core: 256 taxa x 30,000 sites, DNA with N and gaps (3 planes) and
    // all site characters (7). The kernel's figures include the recoding;
    // "count_only" recodes before the clock starts.
    for (const auto& [tag, letters] :
         {std::pair{"dna", Letters::Dna}, std::pair{"all_sites", Letters::AllSites}}) {
        const SiteMatrix& m = MatrixOf(256, 30000, letters);
        const std::string tagText = tag;
        const auto named = [&tagText](const char* what) {
            return std::string("Count/") + what + "/" + tagText;
        };
        benchmark::RegisterBenchmark(named("plain").c_str(), BenchPlain, std::cref(m))
            ->UseRealTime();
        benchmark::RegisterBenchmark(named("plain_O3").c_str(), BenchPlainO3, std::cref(m))
            ->UseRealTime();
        benchmark::RegisterBenchmark(named("kernel").c_str(), BenchKernel, std::cref(m), 1U,
                                     kWidestTier)
            ->UseRealTime();
        benchmark::RegisterBenchmark(named("kernel_count_only").c_str(), BenchThreads, std::cref(m),
                                     1U, kWidestTier)
            ->UseRealTime();
        for (const auto& [tier, tierName] : kTiers) {
            if (ProcessorRuns(tier)) {
                benchmark::RegisterBenchmark(named(tierName).c_str(), BenchKernel, std::cref(m), 1U,
                                             tier)
                    ->UseRealTime();
            }
        }
        const std::string suffix = std::string(", one core, ") + tag;
        for (const char* baseline : {"plain", "plain_O3"}) {
            for (const char* kernel : {"kernel", "kernel_count_only", "kernel_avx512",
                                       "kernel_avx2", "kernel_sse", "kernel_plain"}) {
                ratios.push_back({std::string(kernel) + " vs " + baseline + suffix,
                                  Named(named(baseline)), Named(named(kernel))});
            }
        }
    }

    // Threads: the count of 1,536 taxa x 30,000 sites, and their recoding;
    // beside them as many independent counts at once ("Copies").
    std::vector<unsigned> counts{1, 2, 4};
    if (cores > 4) {
        counts.push_back(cores);
    }
    const SiteMatrix& big = MatrixOf(1536, 30000, Letters::Dna);
    for (const std::string kind : {"Threads", "Copies", "Recode"}) {
        const bool copies = kind == "Copies";
        for (const unsigned t : counts) {
            const std::string name = kind + "/" + std::to_string(t);
            if (kind == "Threads") {
                benchmark::RegisterBenchmark(name.c_str(), BenchThreads, std::cref(big), t,
                                             kWidestTier)
                    ->UseRealTime();
                // Each narrower tier on one core and on all of them.
                for (const auto& [tier, tierName] : kTiers) {
                    if (tier != kWidestTier && ProcessorRuns(tier) && (t == 1 || t == cores)) {
                        benchmark::RegisterBenchmark(
                            (kind + "/" + tierName + "/" + std::to_string(t)).c_str(), BenchThreads,
                            std::cref(big), t, tier)
                            ->UseRealTime();
                    }
                }
            } else if (copies) {
                benchmark::RegisterBenchmark(name.c_str(), BenchCopies, std::cref(big), t)
                    ->UseRealTime();
            } else {
                benchmark::RegisterBenchmark(name.c_str(), BenchRecode, std::cref(big), t,
                                             kWidestTier)
                    ->UseRealTime();
                if (t == 1) {
                    benchmark::RegisterBenchmark("Recode/plain/1", BenchRecode, std::cref(big), t,
                                                 InstructionTier::Plain)
                        ->UseRealTime();
                }
            }
            if (t > 1) {
                // A copy does all the work again: t copies do t times that of one.
                ratios.push_back({kind + " " + std::to_string(t) + " vs 1, 1536 x 30000",
                                  Named(kind + "/1"), Named(name), static_cast<double>(t),
                                  copies ? static_cast<double>(t) : 1.0});
            }
        }
    }

    // The distance pass with its formatting, into memory: 1,000 x 30,000.
    const SiteMatrix& pass = MatrixOf(1000, 30000, Letters::Dna);
    for (const unsigned t : {1U, cores}) {
        const std::string name = "DistancePass/threads:" + std::to_string(t);
        benchmark::RegisterBenchmark(name.c_str(), BenchDistancePass, std::cref(pass), t,
                                     kWidestTier)
            ->UseRealTime();
        // The whole pass, formatting included, with each narrower tier.
        for (const auto& [tier, tierName] : kTiers) {
            if (tier != kWidestTier && ProcessorRuns(tier)) {
                benchmark::RegisterBenchmark((name + "/" + tierName).c_str(), BenchDistancePass,
                                             std::cref(pass), t, tier)
                    ->UseRealTime();
            }
        }
    }
    ratios.push_back(
        {"distance pass, all cores vs 1, 1000 x 30000", Named("DistancePass/threads:1"),
         Named("DistancePass/threads:" + std::to_string(cores)), static_cast<double>(cores)});

    RatioReporter reporter(ratios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
