// Writes a generated alignment:
// tavlo-make-alignment TAXA SITES PHYLIP [FASTA] [SEED] [CLUSTER_SIZE]
// tavlo-make-alignment --outbreak N SITES [--seed S] [--gzip] [--threads T] [-o FILE]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <thread>

#include "alignment_gen.h"
#include "outbreak_gen.h"

namespace {

// Parses the command line and hands the generating and writing to the alignment and outbreak
// generators. A first argument that starts with a dash selects the option-style form, which checks
// its arguments before it opens the output; otherwise the arguments are purely positional. In both
// forms the data is generated in memory before the first sequence is written. Exit status 2 means
// a command line that was turned down, 1 a failure while generating or writing, and 0 success or
// help.
constexpr char kUsage[] =
    "Usage: tavlo-make-alignment TAXA SITES PHYLIP_FILE [FASTA_FILE|-] [SEED] [CLUSTER_SIZE]\n"
    "       tavlo-make-alignment --outbreak N SITES [--seed S] [--gzip] [--threads T] [-o FILE]\n"
    "\n"
    "The first form writes TAXA generated taxa of SITES sites as interleaved PHYLIP\n"
    "(and as FASTA).\n"
    "\n"
    "--outbreak writes N genomes of SITES sites (e.g. 29903) as FASTA, as an\n"
    "outbreak's surveillance data holds them: g0000001 is a random root of\n"
    "A/C/G/T; every later genome copies an earlier one, mostly a recent one, and\n"
    "gains about one substitution (2% of copies also a deletion of 1 to 30 sites,\n"
    "passed on to its descendants). So genomes form clades, many are identical\n"
    "or nearly so, and two genomes of 100,000 differ at about 40 sites. 15% of\n"
    "genomes have 1 to 3 runs of N of 50 to 500 sites and 2% a few single N or\n"
    "R, Y, K, M, S, W; these are never passed on. Each record's sites are on one\n"
    "line, the fastest layout to write and to read.\n"
    "\n"
    "  --seed S     the seed of the generator (default 1); the same seed, N and\n"
    "               SITES give the same bytes on any number of threads\n"
    "  --gzip       write gzip: one member per batch of records, packed on all\n"
    "               threads\n"
    "  --threads T  threads to make the records on (default: all cores)\n"
    "  -o FILE      write to FILE instead of standard output ('-': standard output)\n"
    "  --help       print this help\n";

// Returns the exit status so that a caller can report and leave in one statement, `return
// Misuse(...)`.
int Misuse(const std::string& message) {
    std::fprintf(stderr, "Error: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// A whole decimal number from `low` to `high`, or nothing.
std::optional<std::uint64_t> Number(const char* text, std::uint64_t low, std::uint64_t high) {
    // strtoull alone would skip leading blanks and accept a sign, turning "-1" into
    // 18446744073709551615. Asking for a digit first rules that out, and the empty string too.
    if (*text < '0' || *text > '9') {
        return std::nullopt;
    }
    // Overflow shows only in errno, which a successful call leaves untouched, so it must be
    // cleared first. The range check can't replace it: for a seed, `high` is UINT64_MAX, the very
    // value strtoull returns on overflow.
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

int Outbreak(int argc, char** argv) {
    // The Outbreak constructor refuses larger counts, since it keeps parents and event sites in 32
    // bits.
    constexpr std::uint64_t kMax = 4294967295ULL;
    tavlo::bench::OutbreakShape shape;
    bool gzip = false;
    // hardware_concurrency may return 0 when the count is unknown.
    unsigned threads = std::max(1U, std::thread::hardware_concurrency());
    std::string path = "-";
    int counts = 0;
    // Starts at 2 because argv[1] is `--outbreak` itself.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--gzip") {
            gzip = true;
        } else if (arg == "--seed" || arg == "--threads" || arg == "-o") {
            if (!hasValue) {
                return Misuse(arg + " needs a value");
            }
            // Advancing `i` here keeps the value from being read as an argument of its own. It is
            // taken even when it starts with a dash, so `-o -` works.
            const char* value = argv[++i];
            if (arg == "-o") {
                path = value;
                continue;
            }
            const std::optional<std::uint64_t> n =
                arg == "--seed" ? Number(value, 0, UINT64_MAX) : Number(value, 1, 1024);
            if (!n) {
                return Misuse(arg +
                              (arg == "--seed" ? " takes a whole number, not '"
                                               : " takes a number from 1 to 1024, not '") +
                              value + "'");
            }
            if (arg == "--seed") {
                shape.seed = *n;
            } else {
                threads = static_cast<unsigned>(*n);
            }
        } else if (!arg.empty() && arg[0] == '-') {
            return Misuse("unknown option '" + arg + "'");
        } else if (counts < 2) {
            // Options may stand between the two counts: in `1000 --seed 3 29903`, 1000 goes to
            // `genomes` while `counts` is 0, then 29903 to `sites`.
            const std::optional<std::uint64_t> n = Number(arg.c_str(), 1, kMax);
            if (!n) {
                return Misuse(std::string(counts == 0 ? "N" : "SITES") +
                              " takes a number from 1 to 4294967295, not '" + arg + "'");
            }
            (counts == 0 ? shape.genomes : shape.sites) = *n;
            ++counts;
        } else {
            return Misuse("unexpected argument '" + arg + "'");
        }
    }
    if (counts < 2) {
        return Misuse("--outbreak needs N and SITES");
    }

    int fd = STDOUT_FILENO;
    if (path != "-") {
        // Opening empties an existing file, so it waits until the whole command line has passed.
        // It still comes before the generating, so an unwritable path fails at once.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            std::fprintf(stderr, "Error: cannot write %s: %s\n", path.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }
    // The constructor draws the whole ancestry on this thread; the worker threads then only read
    // it while they render records.
    const tavlo::bench::Outbreak outbreak(shape);
    std::string failure = tavlo::bench::WriteOutbreak(outbreak, fd, gzip, threads);
    // An empty string means success. Some file systems report a failed write only at close, so its
    // result counts too, but it never replaces an earlier message.
    if (failure.empty() && fd != STDOUT_FILENO && ::close(fd) != 0) {
        failure = std::strerror(errno);
    }
    if (!failure.empty()) {
        std::fprintf(stderr, "Error: cannot write %s: %s\n",
                     path == "-" ? "standard output" : path.c_str(), failure.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A lone "-" is no option and falls through to the positional form.
    if (argc > 1 && argv[1][0] == '-' && argv[1][1] != '\0') {
        const std::string first = argv[1];
        if (first == "--help" || first == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (first != "--outbreak") {
            return Misuse("unknown option '" + first + "'");
        }
        // The constructor throws on counts it refuses, and building the ancestry can run out of
        // memory.
        try {
            return Outbreak(argc, argv);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Error: %s\n", e.what());
            return 1;
        }
    }
    // argc includes the program name: 4 is the three required arguments, 7 adds all three optional
    // ones.
    if (argc < 4 || argc > 7) {
        std::fprintf(stderr,
                     "Usage: tavlo-make-alignment TAXA SITES PHYLIP_FILE [FASTA_FILE] [SEED] "
                     "[CLUSTER_SIZE]\n");
        return 2;
    }
    tavlo::bench::AlignmentShape shape;
    shape.taxa = std::strtoull(argv[1], nullptr, 10);
    shape.sites = std::strtoull(argv[2], nullptr, 10);
    // Being positional, a seed needs something in the FASTA place: `100 500 a.phy - 7` sets seed 7
    // and writes no FASTA.
    if (argc > 5) {
        shape.seed = std::strtoull(argv[5], nullptr, 10);
    }
    if (argc > 6) {
        shape.clusterSize = std::strtoull(argv[6], nullptr, 10);
    }
    const tavlo::bench::Alignment a = tavlo::bench::GenerateAlignment(shape);
    if (!tavlo::bench::WritePhylip(a, argv[3])) {
        std::fprintf(stderr, "tavlo-make-alignment: cannot write %s\n", argv[3]);
        return 1;
    }
    // The argc test must come first: with three arguments argv[4] is null, and a std::string can't
    // be built from that. Here "-" means no file, not standard output as with `-o`.
    if (argc > 4 && std::string(argv[4]) != "-" && !tavlo::bench::WriteFasta(a, argv[4])) {
        std::fprintf(stderr, "tavlo-make-alignment: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
