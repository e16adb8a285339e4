// Arbitrary bytes through the whole Process command. The first two bytes
// choose the settings, the rest is the input alignment. The passes run in
// memory, then ProcessRun runs on a real file, and both must agree.
//
// Every input must end in success or one "Error:" line, never write more
// than a bound proportional to the input, leave no partial or temporary file
// behind a refusal, and count every pair as the plain byte loop does.
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/text_writer.h"
#include "convert/conversion_pass.h"
#include "count/pair_counts.h"
#include "distance_pass.h"
#include "input/line_reader.h"
#include "plain_counts.h"
#include "tavlo/status_text.h"
#include "tavlo/tavlo.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSuccess = "Processing...\nNo error. Processed succesfully.";

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "property violated: %s\n%s\n", what, detail.c_str());
    std::abort();
}

void Check(bool holds, const char* what, const std::string& detail = {}) {
    if (!holds) {
        Fail(what, detail);
    }
}

// Mostly a small range, so that matrix files stay small; a few values test
// both ends of the accepted range and the refusals beyond them.
int DecimalsFrom(std::uint8_t byte) {
    static constexpr int kEdges[] = {-1, 508, 507, INT_MIN, INT_MAX, 17, 20, 40};
    if (byte >= 256 - std::size(kEdges)) {
        return kEdges[byte - (256 - std::size(kEdges))];
    }
    return byte % 13;
}

std::size_t Digits(std::size_t n) {
    std::size_t d = 1;
    while (n >= 10) {
        n /= 10;
        ++d;
    }
    return d;
}

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr std::string_view kScratchPrefix = "tavlo-fuzz-";

// One folder per fuzzing process, on a memory file system where there is one,
// removed at exit. libFuzzer may end a job without running exit handlers, so
// every process first removes the folders of processes that have gone.
struct ScratchFolder {
    ScratchFolder() {
        std::error_code ec;
        const fs::path base =
            fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        for (const auto& entry : fs::directory_iterator(base, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(kScratchPrefix, 0) == 0 &&
                !fs::exists("/proc/" + name.substr(kScratchPrefix.size()), ec) &&
                fs::exists("/proc/self", ec)) {
                fs::remove_all(entry.path(), ec);
            }
        }
        path = base / (std::string(kScratchPrefix) + std::to_string(::getpid()));
        fs::remove_all(path, ec);
        fs::create_directories(path);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    fs::path path;
};

const fs::path& Scratch() {
    static const ScratchFolder folder;
    return folder.path;
}

struct InMemory {
    tavlo::ConversionOutcome converted;
    std::string out;
    std::string pdist;
    std::string stat;
    std::size_t taxa = 0;
};

InMemory RunInMemory(std::string_view alignment, const tavlo::ProcessSettings& settings,
                     unsigned threads) {
    InMemory r;
    tavlo::LineReader in;
    in.openMemory(alignment);
    tavlo::TextWriter out;
    tavlo::TextWriter pdist;
    tavlo::TextWriter stat;
    out.attachMemory(&r.out);
    pdist.attachMemory(&r.pdist);
    stat.attachMemory(&r.stat);
    tavlo::SiteMatrix matrix;
    r.converted = tavlo::ConversionPass(in, out, pdist, settings.mode, matrix);
    if (r.converted.ok) {
        r.taxa = matrix.rows();
        Check(matrix.siteCount() == r.converted.siteCount, "site count handed over");
        tavlo::DistancePass(pdist, stat, settings, matrix, threads);

        // The fast kernel against the plain loop, on the small matrices that
        // fuzzing makes.
        if (r.taxa >= 2 && r.taxa <= 64) {
            tavlo::PairCounter counter(matrix, threads);
            tavlo::PairCounts counts;
            counter.countRows(1, r.taxa, counts);
            for (std::size_t e = 1; e < r.taxa; ++e) {
                for (std::size_t j = 0; j < e; ++j) {
                    const tavlo::PairCount plain =
                        tavlo::CountPairPlain(matrix.row(e), matrix.row(j), matrix.siteCount());
                    Check(counts[tavlo::TriangleOffset(1, e, j)] == plain,
                          "pair counts equal the plain loop",
                          std::to_string(e) + "," + std::to_string(j));
                }
            }
        }
    }
    std::string ignored;
    out.close(ignored);
    pdist.close(ignored);
    stat.close(ignored);
    return r;
}

void CheckBounds(std::string_view alignment, const InMemory& r, int decimals) {
    // Numbers in the header lose their signs and leading zeros and gain at
    // most the one space between them ("1-8" is written "1 -8"); line ends
    // stay one character or shrink from CR LF.
    Check(r.out.size() <= alignment.size() + 1, "output at most the header's space larger",
          std::to_string(r.out.size()) + " > " + std::to_string(alignment.size()) + " + 1");
    const std::size_t n = r.taxa;
    const std::size_t pairs = n == 0 ? 0 : n * (n - 1) / 2;
    const std::size_t value = static_cast<std::size_t>(decimals < 0 ? 0 : decimals) + 8;
    const std::size_t pdistBound = Digits(n) + 1 + 11 + (n * 14) + pairs * value;
    Check(r.pdist.size() <= pdistBound, "matrix file within N^2 (decimals + 8)",
          std::to_string(r.pdist.size()) + " > " + std::to_string(pdistBound));
    const std::size_t count = std::max<std::size_t>(5, Digits(alignment.size()));
    const std::size_t statBound = 74 + (n * 14) + pairs * (2 * count + 2);
    Check(r.stat.size() <= statBound, "statistics file within N^2 counts",
          std::to_string(r.stat.size()) + " > " + std::to_string(statBound));
}

// The in-memory reference reads PHYLIP only; a run takes gzip by its magic
// bytes and FASTA by its first non-blank '>', so those inputs get only the
// checks that hold for every format.
bool PhylipInput(std::string_view alignment) {
    if (alignment.size() >= 2 && static_cast<unsigned char>(alignment[0]) == 0x1f &&
        static_cast<unsigned char>(alignment[1]) == 0x8b) {
        return false;
    }
    const std::size_t first = alignment.find_first_not_of(" \t\n\r\v\f");
    return first == std::string_view::npos || alignment[first] != '>';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    tavlo::ProcessSettings settings;
    settings.mode = (data[0] & 1) != 0 ? tavlo::ConversionMode::NormalToPoint
                                       : tavlo::ConversionMode::PointToNormal;
    settings.asPercent = ((data[0] >> 1) & 1) != 0;
    settings.asSimilarity = ((data[0] >> 2) & 1) != 0;
    const unsigned threads = ((data[0] >> 3) & 1) + 1;
    settings.decimalPlaces = DecimalsFrom(data[1]);
    const std::string_view alignment(reinterpret_cast<const char*>(data + 2), size - 2);

    const bool decimalsAccepted =
        settings.decimalPlaces >= 0 && settings.decimalPlaces <= tavlo::kMaxDecimalPlaces;
    const InMemory memory =
        decimalsAccepted ? RunInMemory(alignment, settings, threads) : InMemory{};
    if (memory.converted.ok) {
        CheckBounds(alignment, memory, settings.decimalPlaces);
    } else if (decimalsAccepted) {
        Check(memory.converted.line >= 1 && !memory.converted.problem.empty(),
              "a refusal names a line and the problem");
    }

    const fs::path& dir = Scratch();
    const fs::path in = dir / "in.phy";
    const fs::path out = dir / "out.phy";
    const fs::path pdist = dir / "p.dist";
    const fs::path stat = dir / "p.dist_stat.txt";
    {
        std::ofstream(in, std::ios::binary)
            .write(alignment.data(), static_cast<std::streamsize>(alignment.size()));
    }
    const tavlo::ProcessResult result =
        tavlo::ProcessRun(in.string(), out.string(), pdist.string(), settings, {threads});
    const bool ok = result.ok;
    const std::string status = tavlo::OutcomeText(result, tavlo::StatusForm::Dialog);

    if (!PhylipInput(alignment)) {
        Check(ok == (status == kSuccess), "success and its text agree", status);
        if (!ok) {
            Check(status.rfind("Error: ", 0) == 0, "a refusal starts with Error:", status);
            Check(status.find('\n') == std::string::npos, "a refusal is one line", status);
        }
        std::error_code ec;
        fs::remove(out, ec);
        fs::remove(pdist, ec);
        fs::remove(stat, ec);
        return 0;
    }
    const bool success = decimalsAccepted && memory.converted.ok;
    if (success) {
        Check(ok && status == kSuccess, "a good run reports success", status);
        Check(Slurp(out) == memory.out, "output file as in memory");
        Check(Slurp(pdist) == memory.pdist, "matrix file as in memory");
        Check(Slurp(stat) == memory.stat, "statistics file as in memory");
    } else {
        Check(!ok, "a bad input is refused", status);
        Check(status.rfind("Error: ", 0) == 0, "a refusal starts with Error:", status);
        Check(status.find('\n') == std::string::npos, "a refusal is one line", status);
        if (decimalsAccepted) {
            Check(status.find(", line " + std::to_string(memory.converted.line) + ": ") !=
                      std::string::npos,
                  "the refusal names the line", status);
        }
    }
    Check(Slurp(in) == alignment, "the input is left as it was");

    std::size_t left = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        (void)entry;
        ++left;
    }
    Check(left == (success ? 4 : 1),
          success ? "exactly the three results appear" : "a refused run leaves no file behind");
    std::error_code ec;
    fs::remove(out, ec);
    fs::remove(pdist, ec);
    fs::remove(stat, ec);
    return 0;
}
