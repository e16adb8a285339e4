/*
 * Builds a random but repeatable alignment in memory, then copies it into a matrix or writes it as
 * PHYLIP or FASTA. One generator, seeded from the shape, draws the ancestor, then the table of gap
 * runs, then each taxon as a mutated copy. All draws come from that single sequence, so adding,
 * dropping or reordering one changes everything after it for the same seed. The matrix and PHYLIP
 * paths take the width from the first row and so need rows of equal length.
 */
#include "alignment_gen.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace tavlo::bench {

namespace {

constexpr std::size_t kSitesPerLine = 60;
constexpr std::size_t kSitesPerGroup = 10;

// SplitMix64: fast, and the same sequence on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // A value in [0, n).
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

private:
    std::uint64_t state_;
};

struct GapRun {
    std::size_t start;
    std::size_t length;
    std::uint64_t share;  // a taxon has the run when its draw is below this
};

std::string LettersOf(Letters letters) {
    if (letters == Letters::Dna) {
        return "ACGT";
    }
    std::string s;
    // Starts one past '-', so a drawn letter is never a gap and gaps come from the gap runs alone;
    // '.' to 'z' gives 77 letters.
    for (int c = '-' + 1; c <= 'z'; ++c) {
        s += static_cast<char>(c);
    }
    return s;
}

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

File OpenForWriting(const std::string& path) {
    File f(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (f) {
        // The 1 MB buffer has to be set before anything else is done with the stream.
        std::setvbuf(f.get(), nullptr, _IOFBF, std::size_t{1} << 20);
    }
    return f;
}

// Reads the error flag before closing, since the stream is gone afterwards, and gives up ownership
// so that the deleter does not close it again. fclose stands first in the && so that it runs even
// after a failed write; its own result matters because the last buffered bytes are written there.
bool Finish(File f) {
    const bool ok = std::ferror(f.get()) == 0;
    return std::fclose(f.release()) == 0 && ok;
}

// Writes sites [first, first + 60) of a row in groups of 10.
void WriteLineOfSites(std::FILE* f, const std::string& row, std::size_t first) {
    // With 125 sites and first at 120, last is 125 and a single group of 5 is written. An empty
    // row gives just the line end.
    const std::size_t last = std::min(row.size(), first + kSitesPerLine);
    for (std::size_t g = first; g < last; g += kSitesPerGroup) {
        if (g != first) {
            std::fputc(' ', f);
        }
        std::fwrite(row.data() + g, 1, std::min(kSitesPerGroup, last - g), f);
    }
    std::fputc('\n', f);
}

}  // namespace

Alignment GenerateAlignment(const AlignmentShape& shape) {
    Random random(shape.seed);
    const std::string letters = LettersOf(shape.letters);
    Alignment a;
    std::string ancestor(shape.sites, 'A');
    for (char& c : ancestor) {
        c = letters[random.below(letters.size())];
    }
    // About one gap run every 400 sites, each shared by up to half the taxa,
    // so that many pairs have common gaps.
    std::vector<GapRun> runs(shape.sites / 400);
    for (GapRun& run : runs) {
        run.start = random.below(std::max<std::size_t>(1, shape.sites));
        run.length = 1 + random.below(40);
        // Halving keeps the share below 2^63, so a taxon's full-range draw falls under it less
        // than half the time; a share of 2^62 gives the run to about a quarter of the draws.
        run.share = random.next() / 2;
    }
    a.names.reserve(shape.taxa);
    a.rows.reserve(shape.taxa);
    // Substitutions at `rate` per 10,000 sites, and some N, on `row`.
    const auto mutate = [&](std::string& row, std::uint64_t rate) {
        for (char& c : row) {
            // One draw serves both choices: its remainder decides whether the site changes, its
            // upper 32 bits which letter it gets. The new letter may equal the old one, so at rate
            // 100 with four letters about 1% of sites are redrawn and 0.75% differ.
            const std::uint64_t draw = random.next();
            if (draw % 10000 < rate) {
                c = letters[(draw >> 32) % letters.size()];
            } else if (shape.letters == Letters::Dna && draw % 10007 < 10) {
                c = 'N';
            }
        }
    };
    const auto addGaps = [&](std::string& row) {
        for (const GapRun& run : runs) {
            if (random.next() < run.share) {
                // A run may start close to the end: with 1,000 sites, a start of 990 and a length
                // of 40, it stops at 1,000.
                const std::size_t end = std::min(shape.sites, run.start + run.length);
                std::fill(row.begin() + static_cast<std::ptrdiff_t>(run.start),
                          row.begin() + static_cast<std::ptrdiff_t>(end), '-');
            }
        }
    };
    std::string founder;
    for (std::size_t t = 0; t < shape.taxa; ++t) {
        char name[32];
        std::snprintf(name, sizeof name, "T%07zu  ", t + 1);
        // "T", seven digits and two spaces make the 10 characters, as in "T0000001  " for the
        // first taxon.
        a.names.emplace_back(name, 10);
        if (shape.clusterSize > 0) {
            // With a cluster size of 10, taxa 0, 10 and 20 start new founders. The founder lives
            // outside the loop because the taxa after it copy it, gaps included, and then take 5
            // to 29 substitutions per 10,000 sites of their own.
            if (t % shape.clusterSize == 0) {
                founder = ancestor;
                mutate(founder, 50 + random.below(1950));
                addGaps(founder);
            }
            std::string row = founder;
            mutate(row, 5 + random.below(25));
            a.rows.push_back(std::move(row));
            continue;
        }
        // Substitution rates from 0.5% to 20%, so that distances spread.
        std::string row = ancestor;
        mutate(row, 50 + random.below(1950));
        addGaps(row);
        a.rows.push_back(std::move(row));
    }
    return a;
}

void FillMatrix(const Alignment& a, SiteMatrix& matrix) {
    const std::size_t sites = a.rows.empty() ? 0 : a.rows.front().size();
    matrix.reset(a.rows.size(), sites);
    for (std::size_t r = 0; r < a.rows.size(); ++r) {
        std::copy(a.rows[r].begin(), a.rows[r].end(), matrix.row(r));
    }
    matrix.setSiteCount(sites);
    matrix.labels = a.names;
}

bool WritePhylip(const Alignment& a, const std::string& path) {
    File f = OpenForWriting(path);
    if (!f) {
        return false;
    }
    const std::size_t sites = a.rows.empty() ? 0 : a.rows.front().size();
    std::fprintf(f.get(), "%zu %zu\n", a.rows.size(), sites);
    // 150 sites give blocks at 0, 60 and 120. The test for 0 lets the first block run without any
    // sites, so that the names are still written.
    for (std::size_t first = 0; first == 0 || first < sites; first += kSitesPerLine) {
        if (first != 0) {
            std::fputc('\n', f.get());
        }
        for (std::size_t t = 0; t < a.rows.size(); ++t) {
            if (first == 0) {
                std::fwrite(a.names[t].data(), 1, a.names[t].size(), f.get());
            }
            WriteLineOfSites(f.get(), a.rows[t], first);
        }
    }
    return Finish(std::move(f));
}

bool WriteFasta(const Alignment& a, const std::string& path) {
    File f = OpenForWriting(path);
    if (!f) {
        return false;
    }
    for (std::size_t t = 0; t < a.rows.size(); ++t) {
        const std::string& name = a.names[t];
        // Cuts the padding. For a name of spaces alone the search returns npos, and npos + 1 wraps
        // to 0, which leaves an empty name.
        std::fprintf(f.get(), ">%s\n", name.substr(0, name.find_last_not_of(' ') + 1).c_str());
        for (std::size_t first = 0; first < a.rows[t].size(); first += kSitesPerLine) {
            const std::size_t n = std::min(kSitesPerLine, a.rows[t].size() - first);
            std::fwrite(a.rows[t].data() + first, 1, n, f.get());
            std::fputc('\n', f.get());
        }
    }
    return Finish(std::move(f));
}

}  // namespace tavlo::bench
