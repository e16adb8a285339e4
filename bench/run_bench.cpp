// Whole Process runs through tavlo::ProcessRun on generated alignments, and
// the plain byte-loop program on the same files. Pass --big to add the
// 10,000 x 30,000 alignment (about 300 MB in, 1 GB out), --decimals=N to
// write N decimals instead of the default 4.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "plain_process.h"
#include "ratio_reporter.h"
#include "run_inputs.h"
#include "tavlo/status_text.h"
#include "tavlo/tavlo.h"

namespace tavlo::bench {
namespace {

namespace fs = std::filesystem;

// The directory is made on the first call and the same path is returned afterwards. The process id
// in its name keeps runs going on at the same time apart.
fs::path WorkDirectory() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("tavlo-bench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// Binary mode keeps the bytes as they are on disk, so comparing two results is an exact comparison
// of the files.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The unit of work behind the items per second figures: unordered pairs times sites. 100 taxa of
// 10,000 sites make 4,950 pairs and 49,500,000 pair sites.
std::int64_t PairSites(const Shape& s) {
    return static_cast<std::int64_t>(s.taxa * (s.taxa - 1) / 2 * s.sites);
}

// The input is prepared before the loop, so its cost is not timed. The thread count is part of the
// output names, and BenchPlain relies on the "-t1" form to find the single-threaded statistics.
void BenchProcessRun(benchmark::State& state, Shape s, unsigned threads, int decimals) {
    const std::string in = PhylipInputOf(s, WorkDirectory());
    const fs::path base = WorkDirectory() / (s.tag() + "-t" + std::to_string(threads));
    const std::string out = base.string() + ".out";
    const std::string pdist = base.string() + ".dist";
    for (auto _ : state) {
        ProcessSettings settings;
        settings.decimalPlaces = decimals;
        const ProcessResult run = ProcessRun(in, out, pdist, settings, {threads});
        if (!run.ok) {
            state.SkipWithError(OutcomeText(run, StatusForm::Dialog).c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * PairSites(s));
    state.counters["in_MB"] = static_cast<double>(fs::file_size(in)) / 1e6;
}

// A whole run at all cores under site rules, to set beside the default run.
void BenchRuledRun(benchmark::State& state, Shape s, SiteRules rules, const std::string& tag) {
    const std::string in = PhylipInputOf(s, WorkDirectory());
    // The tag keeps the outputs of each rule set apart from one another and from the files of
    // BenchProcessRun.
    const fs::path base = WorkDirectory() / (s.tag() + "-" + tag);
    FormatOptions formats;
    formats.siteRules = rules;
    for (auto _ : state) {
        const ProcessResult run = ProcessRun(in, base.string() + ".out", base.string() + ".dist",
                                             ProcessSettings{}, {}, formats);
        if (!run.ok) {
            state.SkipWithError(OutcomeText(run, StatusForm::Dialog).c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * PairSites(s));
}

void BenchPlain(benchmark::State& state, Shape s) {
    const std::string in = PhylipInputOf(s, WorkDirectory());
    const fs::path base = WorkDirectory() / (s.tag() + "-plain");
    const std::string out = base.string() + ".out";
    const std::string pdist = base.string() + ".dist";
    for (auto _ : state) {
        if (!PlainProcess(in, out, pdist)) {
            state.SkipWithError("the plain program failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * PairSites(s));
    // The counts must agree, or the comparison means nothing.
    const std::string ours = WorkDirectory() / (s.tag() + "-t1.dist_stat.txt");
    // This runs after the timed loop and needs the statistics of a single-threaded run of the same
    // shape. When a filter left that run out, there is no file and the check is passed over. A
    // mismatch marks the benchmark as failed, which also keeps its time out of the ratios.
    if (fs::exists(ours) && Slurp(ours) != Slurp(pdist + "_stat.txt")) {
        state.SkipWithError("statistics files differ from tavlo's");
    }
}

}  // namespace
}  // namespace tavlo::bench

// The program's own flags are taken out first, then Google Benchmark reads the rest, and only then
// are benchmarks registered. Each ratio is tied to its two benchmarks by name alone, so a name
// changed in one place silently drops the ratio from the report.
int main(int argc, char** argv) {
    using namespace tavlo::bench;
    bool big = false;
    int decimals = tavlo::ProcessSettings{}.decimalPlaces;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--big") {
            big = true;
        } else if (arg.rfind("--decimals=", 0) == 0) {
            // The prefix is 11 characters long, so "--decimals=6" leaves "6". Text that does not
            // start with a number makes std::stoi throw.
            decimals = std::stoi(arg.substr(11));
        } else {
            // The program name goes through here too, as Initialize expects it in the first place.
            args.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());

    const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
    std::vector<Ratio> ratios;
    std::vector<Shape> shapes{{100, 10000}, {500, 30000}, {1000, 30000}, {2000, 30000}};
    if (big) {
        shapes.push_back({10000, 30000});
    }
    for (const Shape& s : shapes) {
        const std::string run = "ProcessRun/" + s.tag() + "/threads:";
        std::vector<unsigned> threads{cores};
        // On a single core the list already holds 1, and a second entry would register the same
        // name twice. Putting 1 in front registers the baseline ahead of the run on all cores.
        if (s.taxa <= 2000 && cores > 1) {
            threads.insert(threads.begin(), 1);
        }
        for (const unsigned t : threads) {
            auto* b = benchmark::RegisterBenchmark((run + std::to_string(t)).c_str(),
                                                   BenchProcessRun, s, t, decimals);
            b->UseRealTime()->Unit(benchmark::kMillisecond);
            // One pass over 10,000 taxa is already about 1.5 million million pair sites, so the
            // iteration count is fixed instead of left to the library.
            if (s.taxa > 2000) {
                b->Iterations(1);
            }
        }
        // With 8 cores, a speed-up of 6 is printed as 6.00x and 0.75 of linear.
        if (threads.size() > 1) {
            ratios.push_back({"whole run, all cores vs 1, " + s.tag(), Named(run + "1"),
                              Named(run + std::to_string(cores)), static_cast<double>(cores)});
        }
        // Registered after the ProcessRun entries of the same shape, so in the default order the
        // "-t1" statistics exist by the time BenchPlain looks for them. The list of threads has a
        // 1 in it for these sizes whatever the core count, so the ratio below has its partner.
        if (s.taxa <= 500) {
            const std::string plain = "PlainProgram/" + s.tag();
            benchmark::RegisterBenchmark(plain.c_str(), BenchPlain, s)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
            ratios.push_back({"whole run, 1 thread vs plain byte-loop program, " + s.tag(),
                              Named(plain), Named(run + "1")});
        }
    }

    // The site rules beside the default, on the same input in the same run.
    const Shape ruledShape{2000, 30000};
    // The entry named "default" is the baseline that the others are set against, and the loop
    // below recognises it by that text.
    const std::vector<std::pair<std::string, tavlo::SiteRules>> rules{
        {"default", {}},
        {"ignore-case-non-acgt", {true, tavlo::SiteDrop::NonAcgt, tavlo::DistanceModel::P}},
        {"k2p", {false, tavlo::SiteDrop::BothGaps, tavlo::DistanceModel::K2p}},
    };
    for (const auto& [tag, r] : rules) {
        const std::string name = "SiteRules/" + ruledShape.tag() + "/" + tag;
        benchmark::RegisterBenchmark(name.c_str(), BenchRuledRun, ruledShape, r, tag)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        if (tag != "default") {
            // The factor is the time of the rules' run over the default's.
            ratios.push_back({"whole run, cost of " + tag + " vs default, " + ruledShape.tag(),
                              Named(name), Named("SiteRules/" + ruledShape.tag() + "/default")});
        }
    }

    RatioReporter reporter(ratios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ignored;
    // The error code overload does not throw, so a directory that cannot be removed leaves the
    // exit status at 0. If no benchmark ran, this call creates the directory just before removing
    // it.
    std::filesystem::remove_all(WorkDirectory(), ignored);
    return 0;
}
