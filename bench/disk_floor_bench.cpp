// Whole runs set against the durable I/O floor: the cheapest process that
// reads the same input and writes the same number of bytes to three files,
// each flushed with fsync and renamed into place, as a durable run must.
// Floor does that one step after another; FloorAtOnce reads and writes all
// four at once on threads of their own, as a run that overlaps them does,
// and only that floor is one a run cannot beat. The ratios say how much of
// a run is work beyond the disk's. Also the whole run's thread scaling.
//
// Pass --quick to leave out 5,000 x 30,000 and 200 x 1,000,000, and
// --dir=PATH to work in PATH instead of the temporary folder (the floor
// means most on the disk the results go to).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ratio_reporter.h"
#include "run_inputs.h"
#include "tavlo/status_text.h"
#include "tavlo/tavlo.h"

namespace tavlo::bench {
namespace {

namespace fs = std::filesystem;

fs::path& WorkDirectory() {
    static fs::path dir;
    return dir;
}

// The three results of one run of the shape, made once so that the floor
// writes the same byte counts.
struct ResultSizes {
    std::array<std::uintmax_t, 3> bytes{};
    bool ok = false;
};

ResultSizes SizesOf(const Shape& s) {
    static std::map<std::string, ResultSizes> made;
    ResultSizes& sizes = made[s.tag()];
    if (!sizes.ok) {
        const std::string base = (WorkDirectory() / (s.tag() + "-sizes")).string();
        const ProcessResult run = ProcessRun(PhylipInputOf(s, WorkDirectory()), base + ".out",
                                             base + ".dist", ProcessSettings{}, {});
        if (run.ok) {
            sizes.bytes = {fs::file_size(base + ".out"), fs::file_size(base + ".dist"),
                           fs::file_size(base + ".dist_stat.txt")};
            sizes.ok = true;
        }
    }
    return sizes;
}

constexpr std::size_t kChunk = std::size_t{4} << 20;

bool ReadWhole(const std::string& path, std::vector<char>& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got <= 0) {
            ok = got == 0;
            break;
        }
    }
    ::close(fd);
    return ok;
}

// Writes `bytes` to a new file beside `path`, flushes it and renames it over
// `path`, as a durable replacement must at the least.
bool WriteDurably(const std::string& path, std::uintmax_t bytes, const std::vector<char>& text) {
    const std::string temporary = path + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    bool ok = true;
    while (ok && bytes > 0) {
        const std::size_t step = static_cast<std::size_t>(std::min<std::uintmax_t>(bytes, kChunk));
        ok = ::write(fd, text.data(), step) == static_cast<ssize_t>(step);
        bytes -= step;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    return ok && std::rename(temporary.c_str(), path.c_str()) == 0;
}

// Reads the input, then writes and flushes the three files one after
// another: the plain floor.
bool FloorInTurn(const std::string& in, const std::array<std::string, 3>& names,
                 const ResultSizes& sizes, std::vector<char>& buffer,
                 const std::vector<char>& text) {
    bool ok = ReadWhole(in, buffer);
    for (std::size_t k = 0; k < names.size() && ok; ++k) {
        ok = WriteDurably(names[k], sizes.bytes[k], text);
    }
    return ok;
}

// Reads the input and writes and flushes the three files all at once, each
// on a thread of its own: the floor of a process that overlaps them, as a
// run does, and so the stricter of the two.
bool FloorAtOnce(const std::string& in, const std::array<std::string, 3>& names,
                 const ResultSizes& sizes, std::vector<char>& buffer,
                 const std::vector<char>& text) {
    std::array<bool, 3> written{};
    bool read = false;
    {
        std::array<std::jthread, 3> writers;
        for (std::size_t k = 0; k < names.size(); ++k) {
            writers[k] =
                std::jthread([&, k] { written[k] = WriteDurably(names[k], sizes.bytes[k], text); });
        }
        read = ReadWhole(in, buffer);
    }
    return read && std::all_of(written.begin(), written.end(), [](bool w) { return w; });
}

using FloorWay = bool (*)(const std::string&, const std::array<std::string, 3>&, const ResultSizes&,
                          std::vector<char>&, const std::vector<char>&);

void BenchFloor(benchmark::State& state, Shape s, FloorWay way) {
    const std::string in = PhylipInputOf(s, WorkDirectory());
    const ResultSizes sizes = SizesOf(s);
    if (in.empty() || !sizes.ok) {
        state.SkipWithError("could not make the input or its results");
        return;
    }
    const std::string base = (WorkDirectory() / (s.tag() + "-floor")).string();
    const std::array<std::string, 3> names{base + ".out", base + ".dist", base + ".dist_stat.txt"};
    std::vector<char> buffer(kChunk, 'A');
    const std::vector<char> text(kChunk, 'A');
    for (auto _ : state) {
        if (!way(in, names, sizes, buffer, text)) {
            state.SkipWithError("the floor's reads or writes failed");
            break;
        }
    }
}

void BenchWholeRun(benchmark::State& state, Shape s, unsigned threads) {
    const std::string in = PhylipInputOf(s, WorkDirectory());
    const std::string base = (WorkDirectory() / (s.tag() + "-run")).string();
    for (auto _ : state) {
        const ProcessResult run =
            ProcessRun(in, base + ".out", base + ".dist", ProcessSettings{}, {threads});
        if (!run.ok) {
            state.SkipWithError(OutcomeText(run, StatusForm::Dialog).c_str());
            break;
        }
    }
}

}  // namespace
}  // namespace tavlo::bench

int main(int argc, char** argv) {
    using namespace tavlo::bench;
    bool quick = false;
    fs::path dir = fs::temp_directory_path();
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quick") {
            quick = true;
        } else if (arg.rfind("--dir=", 0) == 0) {
            dir = arg.substr(6);
        } else {
            args.push_back(argv[i]);
        }
    }
    WorkDirectory() = dir / ("tavlo-floor-" + std::to_string(::getpid()));
    fs::create_directories(WorkDirectory());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());

    const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
    std::vector<Shape> shapes{{2000, 30000}};
    if (!quick) {
        shapes.push_back({5000, 30000});
        shapes.push_back({200, 1000000});
    }
    std::vector<Ratio> ratios;
    for (const Shape& s : shapes) {
        const std::string floor = "Floor/" + s.tag();
        const std::string floorAtOnce = "FloorAtOnce/" + s.tag();
        const std::string run = "WholeRun/" + s.tag() + "/threads:";
        benchmark::RegisterBenchmark(floor.c_str(), BenchFloor, s, FloorInTurn)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(floorAtOnce.c_str(), BenchFloor, s, FloorAtOnce)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        // Thread scaling is asked of the square shapes; the long one only
        // needs all cores and one thread.
        std::vector<unsigned> threads{1, cores};
        if (s.sites <= 30000) {
            threads = {1, 2, 4, 8, cores};
        }
        threads.erase(std::unique(threads.begin(), threads.end()), threads.end());
        for (const unsigned t : threads) {
            benchmark::RegisterBenchmark((run + std::to_string(t)).c_str(), BenchWholeRun, s, t)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
        ratios.push_back({"whole run at all cores over the durable floor, " + s.tag(),
                          Named(run + std::to_string(cores)), Named(floor)});
        ratios.push_back({"whole run at all cores over the floor at once, " + s.tag(),
                          Named(run + std::to_string(cores)), Named(floorAtOnce)});
        ratios.push_back({"whole run on 1 thread over the durable floor, " + s.tag(),
                          Named(run + "1"), Named(floor)});
        for (const unsigned t : threads) {
            if (t > 1) {
                ratios.push_back({"whole run, " + std::to_string(t) + " threads vs 1, " + s.tag(),
                                  Named(run + "1"), Named(run + std::to_string(t)),
                                  static_cast<double>(t)});
            }
        }
    }

    RatioReporter reporter(ratios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(WorkDirectory(), ignored);
    return 0;
}
