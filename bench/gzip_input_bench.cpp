// Whole Process runs at all cores on one generated alignment of 2,000 x 30,000
// read three ways: the plain PHYLIP file, and the same alignment as a gzip
// FASTA file inflated with each library the build has. The ratios say what
// reading FASTA through gzip costs beside the plain file.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "alignment_gen.h"
#include "input/gzip_source.h"
#include "ratio_reporter.h"
#include "tavlo/status_text.h"
#include "tavlo/tavlo.h"

namespace tavlo::bench {
namespace {

namespace fs = std::filesystem;

constexpr AlignmentShape kShape{2000, 30000, Letters::Dna, 11};

fs::path WorkDirectory() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("tavlo-gzip-bench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// gzip at its default level, as `gzip` writes it.
bool Compress(const fs::path& from, const fs::path& to) {
    std::ifstream in(from, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    gzFile out = gzopen(to.string().c_str(), "wb6");
    if (out == nullptr) {
        return false;
    }
    const bool written = gzwrite(out, text.data(), static_cast<unsigned>(text.size())) ==
                         static_cast<int>(text.size());
    return gzclose(out) == Z_OK && written;
}

struct Inputs {
    std::string phylip;
    std::string fastaGz;
    bool ok = false;
};

const Inputs& Files() {
    static const Inputs inputs = [] {
        Inputs i;
        const Alignment a = GenerateAlignment(kShape);
        i.phylip = (WorkDirectory() / "a.phy").string();
        const fs::path fasta = WorkDirectory() / "a.fa";
        i.fastaGz = (WorkDirectory() / "a.fa.gz").string();
        i.ok =
            WritePhylip(a, i.phylip) && WriteFasta(a, fasta.string()) && Compress(fasta, i.fastaGz);
        return i;
    }();
    return inputs;
}

void BenchRun(benchmark::State& state, bool gzip, GzipLibrary library) {
    const Inputs& files = Files();
    if (!files.ok) {
        state.SkipWithError("cannot write the inputs");
        return;
    }
    PreferGzipLibrary(library);
    const std::string in = gzip ? files.fastaGz : files.phylip;
    const std::string base = (WorkDirectory() / "run").string();
    for (auto _ : state) {
        const ProcessResult run = ProcessRun(in, base + ".out", base + ".dist", {}, {});
        if (!run.ok) {
            state.SkipWithError(OutcomeText(run, StatusForm::Dialog).c_str());
            break;
        }
    }
    state.counters["in_MB"] = static_cast<double>(fs::file_size(in)) / 1e6;
}

}  // namespace
}  // namespace tavlo::bench

int main(int argc, char** argv) {
    using namespace tavlo::bench;
    using tavlo::GzipLibrary;
    benchmark::Initialize(&argc, argv);
    std::vector<Ratio> ratios;
    const std::string plain = "WholeRun/2000x30000/phylip";
    benchmark::RegisterBenchmark(plain.c_str(), BenchRun, false, GzipLibrary::Zlib)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    for (const auto& [library, name] :
         {std::pair{GzipLibrary::Zlib, "zlib"}, std::pair{GzipLibrary::Isal, "isal"}}) {
        if (!tavlo::HasGzipLibrary(library)) {
            continue;
        }
        const std::string gz = std::string("WholeRun/2000x30000/fasta_gz_") + name;
        benchmark::RegisterBenchmark(gz.c_str(), BenchRun, true, library)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        // Shown as the plain run's share of the gzip run's time: the cost
        // factor is one over it.
        ratios.push_back({std::string(".fa.gz (") + name + ") vs plain PHYLIP, time factor",
                          Named(gz), Named(plain)});
    }
    RatioReporter reporter(ratios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(WorkDirectory(), ignored);
    return 0;
}
