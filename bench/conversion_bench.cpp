// The conversion pass alone: reading a generated alignment, converting it
// and filling the site matrix, in MB of input per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "alignment_gen.h"
#include "convert/conversion_pass.h"
#include "convert/parallel_conversion.h"
#include "input/input_source.h"
#include "memory_source.h"

namespace {

using tavlo::bench::AlignmentShape;

// Goes through a scratch file because WritePhylip writes only to a path. The seed stays at its
// default, so the same taxa and sites give the same text in every benchmark that asks for them.
std::string PhylipText(std::size_t taxa, std::size_t sites) {
    AlignmentShape shape;
    shape.taxa = taxa;
    shape.sites = sites;
    const auto path = std::filesystem::temp_directory_path() / "tavlo_conversion_bench.phy";
    tavlo::bench::WritePhylip(tavlo::bench::GenerateAlignment(shape), path.string());
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::remove(path);
    return text.str();
}

void BenchConversion(benchmark::State& state, std::size_t taxa, std::size_t sites,
                     tavlo::ConversionMode mode) {
    // Made before the loop, so generating the alignment is not part of the measured time.
    const std::string text = PhylipText(taxa, sites);
    // Lives outside the loop so that the memory one pass grew it to can serve the next; matrixText
    // below starts anew in each pass.
    std::string sink;
    for (auto _ : state) {
        // Reader, writers and matrix are made anew for each pass, as a pass uses up its input and
        // fills the rest. Their construction is therefore inside the measured time.
        tavlo::LineReader in;
        in.openMemory(text);
        tavlo::TextWriter out;
        tavlo::TextWriter matrixFile;
        std::string matrixText;
        sink.clear();
        out.attachMemory(&sink);
        matrixFile.attachMemory(&matrixText);
        tavlo::SiteMatrix matrix;
        const auto outcome = tavlo::ConversionPass(in, out, matrixFile, mode, matrix);
        if (!outcome.ok) {
            // SkipWithError only marks the benchmark as failed; leaving the loop is up to the
            // code, hence the break.
            state.SkipWithError("conversion refused the generated alignment");
            break;
        }
        std::string ignored;
        out.close(ignored);
        // Makes the filled matrix count as used, so that the compiler cannot drop the work that
        // leads to it.
        benchmark::DoNotOptimize(matrix.row(0));
    }
    // Counts the input bytes alone, so the rates of both modes and of the threaded pass compare on
    // the same text.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Serves a text in memory as a file would, without copying it first.
class TextSource final : public tavlo::InputSource {
public:
    // Keeps a reference, not a copy: the text must outlive the source. The benchmark below holds
    // it outside its loop for that reason.
    explicit TextSource(const std::string& text) : text_(text) {}
    std::size_t read(char* to, std::size_t n) override {
        // Hands out what is left at most: with 10 bytes left and n at 4, the calls return 4, 4, 2
        // and then 0, which stands for the end.
        const std::size_t part = std::min(n, text_.size() - at_);
        std::memcpy(to, text_.data() + at_, part);
        at_ += part;
        return part;
    }
    // Reading from memory has no way to fail here, so nothing sets this text.
    [[nodiscard]] const std::string& error() const override { return error_; }

private:
    const std::string& text_;
    std::size_t at_ = 0;
    std::string error_;
};

// The conversion on every usable core, the blocks after the first read
// again at their offsets as a run reads a plain file.
void BenchParallelConversion(benchmark::State& state, std::size_t taxa, std::size_t sites,
                             tavlo::ConversionMode mode) {
    const std::string text = PhylipText(taxa, sites);
    // The second way to the same text: this one is read at offsets and serves every pass, while
    // the TextSource moves forward, is used up by one pass and is made again for the next.
    const tavlo::MemoryAtOffsets whole(text);
    std::string sink;
    for (auto _ : state) {
        tavlo::LineReader in;
        in.openSource(std::make_unique<TextSource>(text), text.size());
        tavlo::TextWriter out;
        tavlo::TextWriter matrixFile;
        std::string matrixText;
        sink.clear();
        out.attachMemory(&sink);
        matrixFile.attachMemory(&matrixText);
        tavlo::SiteMatrix matrix;
        std::string error;
        // The pass gets both ways to the text, in for reading in order and whole for reading at
        // offsets, so both must show the same bytes.
        const auto outcome =
            tavlo::ParallelConversionPass(in, &whole, out, matrixFile, mode, matrix, 10, {}, error);
        if (!outcome.ok) {
            state.SkipWithError("conversion refused the generated alignment");
            break;
        }
        std::string ignored;
        out.close(ignored);
        benchmark::DoNotOptimize(matrix.row(0));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The same between files, as a run reads and writes them.
void BenchConversionFiles(benchmark::State& state, std::size_t taxa, std::size_t sites,
                          tavlo::ConversionMode mode) {
    const std::string text = PhylipText(taxa, sites);
    const auto dir = std::filesystem::temp_directory_path();
    const auto inPath = dir / "tavlo_conversion_bench_in.phy";
    const auto outPath = dir / "tavlo_conversion_bench_out.phy";
    {
        // The inner scope closes the stream, so the whole text has been handed to the file before
        // the first pass opens it.
        std::ofstream in(inPath, std::ios::binary);
        in << text;
    }
    for (auto _ : state) {
        // Opened as a run opens its input.
        std::string error;
        tavlo::OpenedInput opened = tavlo::OpenInput(inPath.string(), error);
        // Opening with "wb" empties the file, so each pass writes its output from the start and
        // not after that of the pass before.
        std::FILE* outFile = std::fopen(outPath.c_str(), "wb");
        if (opened.source == nullptr || outFile == nullptr) {
            state.SkipWithError("cannot open the scratch files");
            break;
        }
        tavlo::LineReader in;
        in.openSource(std::move(opened.source), opened.sizeHint);
        tavlo::TextWriter out;
        out.attach(outFile);
        tavlo::TextWriter matrixFile;
        std::string matrixText;
        matrixFile.attachMemory(&matrixText);
        tavlo::SiteMatrix matrix;
        const auto outcome = tavlo::ConversionPass(in, out, matrixFile, mode, matrix);
        // A pass counts only when the conversion and the close both succeed, and a refused
        // conversion skips the close. The close stands inside the loop, so what it still has to
        // write is measured too.
        if (!outcome.ok || !out.close(error)) {
            state.SkipWithError("conversion refused the generated alignment");
            break;
        }
        benchmark::DoNotOptimize(matrix.row(0));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    // The breaks above leave only the loop, so the scratch files are removed after a failure as
    // well.
    std::filesystem::remove(inPath);
    std::filesystem::remove(outPath);
}

}  // namespace

int main(int argc, char** argv) {
    // Takes the library's own flags, such as a filter on names, out of the arguments, and so has
    // to come before the run.
    benchmark::Initialize(&argc, argv);
    // Each shape gets three benchmarks under names such as "Conversion/to_point/100x10000". The
    // values after the function are passed on to it behind the state, so their order must match
    // its parameters.
    for (const auto& [taxa, sites] : {std::pair<std::size_t, std::size_t>{100, 10000},
                                      std::pair<std::size_t, std::size_t>{500, 30000},
                                      std::pair<std::size_t, std::size_t>{2000, 30000},
                                      std::pair<std::size_t, std::size_t>{200, 1000000}}) {
        const std::string name = std::to_string(taxa) + "x" + std::to_string(sites);
        benchmark::RegisterBenchmark(("Conversion/to_point/" + name).c_str(), BenchConversion, taxa,
                                     sites, tavlo::ConversionMode::NormalToPoint)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        // Uses the same generated text as the others. Its letters are A, C, G, T, N and '-', so
        // PointToNormal is measured here on input without a single '.'.
        benchmark::RegisterBenchmark(("Conversion/to_normal_of_normal/" + name).c_str(),
                                     BenchConversion, taxa, sites,
                                     tavlo::ConversionMode::PointToNormal)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        // Wall time matters most here: the library's default CPU time covers the main thread and
        // would leave out work done on others.
        benchmark::RegisterBenchmark(("Conversion/threads/to_point/" + name).c_str(),
                                     BenchParallelConversion, taxa, sites,
                                     tavlo::ConversionMode::NormalToPoint)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    // Registered for one shape only, next to the in-memory 500x30000 above, so that the difference
    // shows what the files cost.
    benchmark::RegisterBenchmark("Conversion/to_point_files/500x30000", BenchConversionFiles, 500,
                                 30000, tavlo::ConversionMode::NormalToPoint)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
