#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "alignment_input.h"
#include "tavlo/status_text.h"
#include "tavlo/tavlo.h"

namespace tavlo {
namespace {

namespace fs = std::filesystem;

void Spit(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The site of taxon `t` at `s` in version `v` of an alignment: the versions
// differ at every site, so bytes of both give neither's matrix.
char Site(std::size_t t, std::size_t s, int v) {
    return "ACGT"[(s * 7 + t * s + static_cast<std::size_t>(v)) % 4];
}

// PHYLIP interleaved, blocks of 60 sites.
std::string Phylip(std::size_t taxa, std::size_t sites, int v) {
    std::string text = std::to_string(taxa) + " " + std::to_string(sites) + "\n";
    for (std::size_t from = 0; from < sites; from += 60) {
        if (from > 0) {
            text += "\n";
        }
        for (std::size_t t = 0; t < taxa; ++t) {
            if (from == 0) {
                std::string name = "taxon" + std::to_string(t);
                text += name + std::string(10 - name.size(), ' ');
            }
            for (std::size_t s = from; s < std::min(sites, from + 60); ++s) {
                text.push_back(Site(t, s, v));
            }
            text += "\n";
        }
    }
    return text;
}

std::string Fasta(std::size_t taxa, std::size_t sites, int v) {
    std::string text;
    for (std::size_t t = 0; t < taxa; ++t) {
        text += ">taxon" + std::to_string(t) + "\n";
        for (std::size_t s = 0; s < sites; ++s) {
            text.push_back(Site(t, s, v));
            if (s % 60 == 59 || s + 1 == sites) {
                text.push_back('\n');
            }
        }
    }
    return text;
}

// What happens to the input between its opening and the end of its reading.
enum class Change { None, Rewritten, CutShort, Replaced };

class InputChangesTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("tavlo_changes_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes version A at `name`, dated an hour back, so that any later
    // write shows in its modification time however coarse the clock.
    fs::path Place(const std::string& name, const std::string& a) const {
        const fs::path p = dir_ / name;
        Spit(p, a);
        fs::last_write_time(p, fs::last_write_time(p) - std::chrono::hours(1));
        return p;
    }

    // Puts version B at `p` the way `change` says.
    void Apply(Change change, const fs::path& p, const std::string& b) const {
        switch (change) {
            case Change::None:
                break;
            case Change::Rewritten: {
                // In place, the size kept, as dd conv=notrunc writes.
                std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
                f.write(b.data(), static_cast<std::streamsize>(b.size()));
                break;
            }
            case Change::CutShort:
                Spit(p, b.substr(0, b.size() / 3));
                break;
            case Change::Replaced: {
                const fs::path next = dir_ / "next";
                Spit(next, b);
                fs::rename(next, p);
                break;
            }
        }
    }

    fs::path dir_;
};

struct Input {
    const char* what;
    std::string name;
    std::function<std::string(int)> text;
    bool relaxed = false;
    bool differences = false;  // read by readDifferences
};

// Every way of reading an input, on one thread and on several (an input past
// 8 MB has the rest of its blocks or records read at offsets), finds the
// input changed exactly when it was, and the reading itself still ends.
TEST_F(InputChangesTest, EveryWayOfReadingTellsWhetherTheFileChanged) {
    const std::vector<Input> inputs = {
        {"PHYLIP", "small.phy", [](int v) { return Phylip(4, 300, v); }},
        {"PHYLIP read at offsets", "large.phy", [](int v) { return Phylip(40, 250'000, v); }},
        {"relaxed PHYLIP", "relaxed.phy", [](int v) { return Phylip(4, 300, v); }, true},
        {"FASTA", "small.fa", [](int v) { return Fasta(4, 300, v); }},
        {"FASTA read at offsets", "large.fa", [](int v) { return Fasta(40, 250'000, v); }},
        {"FASTA differences", "differences.fa", [](int v) { return Fasta(40, 250'000, v); }, false,
         true},
    };
    std::vector<Change> changes = {Change::None, Change::Rewritten, Change::CutShort};
#ifndef _WIN32
    // Windows renames nothing over a file that is open.
    changes.push_back(Change::Replaced);
#endif
    for (const Input& input : inputs) {
        const std::string a = input.text(0);
        const std::string b = input.text(1);
        for (const Change change : changes) {
            SCOPED_TRACE(std::string(input.what) + ", change " +
                         std::to_string(static_cast<int>(change)));
            const fs::path p = Place(input.name, a);
            AlignmentInput in;
            FormatOptions formats;
            formats.relaxed = input.relaxed;
            std::string error;
            ASSERT_TRUE(in.open(p.string(), formats, error)) << error;
            in.useThreads(4);
            bool applied = false;
            in.onRead([&](std::size_t) {
                if (!applied) {
                    applied = true;
                    Apply(change, p, b);
                }
            });
            SiteMatrix matrix;
            if (input.differences) {
                std::unique_ptr<DifferenceSet> set;
                in.readDifferences(set, matrix);
            } else {
                TextWriter discarded;
                in.convert(discarded, discarded, ConversionMode::PointToNormal, matrix);
            }
            EXPECT_TRUE(applied);
            EXPECT_EQ(in.changedWhileRead(), change != Change::None);
        }
    }
}

// A gzip input is checked as the file beneath it.
TEST_F(InputChangesTest, GzipInputIsCheckedAsItsFile) {
    const std::string a = Slurp(fs::path(TAVLO_TEST_DATA) / "three.fa.gz");
    std::string b = a;
    b[b.size() / 2] = static_cast<char>(b[b.size() / 2] ^ 1);
    for (const Change change : {Change::None, Change::Rewritten}) {
        const fs::path p = Place("in.fa.gz", a);
        AlignmentInput in;
        std::string error;
        ASSERT_TRUE(in.open(p.string(), {}, error)) << error;
        in.onRead([&, applied = false](std::size_t) mutable {
            if (!applied) {
                applied = true;
                Apply(change, p, b);
            }
        });
        SiteMatrix matrix;
        TextWriter discarded;
        in.convert(discarded, discarded, ConversionMode::PointToNormal, matrix);
        EXPECT_EQ(in.changedWhileRead(), change != Change::None);
    }
}

// The run is refused, naming the input, and every earlier result stays.
TEST_F(InputChangesTest, RunOfAChangedInputIsRefusedAndChangesNoFile) {
    const std::string a = Phylip(4, 300, 0);
    const fs::path p = Place("in.phy", a);
    Spit(dir_ / "out", "old out\n");
    Spit(dir_ / "dist", "old dist\n");
    Spit(dir_ / "dist_stat.txt", "old stat\n");
    const std::string b = Phylip(4, 300, 1);
    RunOptions options;
    bool applied = false;
    options.progress = [&](int) {
        if (!applied) {
            applied = true;
            Apply(Change::Rewritten, p, b);
        }
    };
    const ProcessResult run =
        ProcessRun(p.string(), (dir_ / "out").string(), (dir_ / "dist").string(), {}, options);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(OutcomeText(run, StatusForm::CommandLine),
              "Error: infile " + p.string() + " changed while it was read. No file was changed.");
    EXPECT_EQ(Slurp(dir_ / "out"), "old out\n");
    EXPECT_EQ(Slurp(dir_ / "dist"), "old dist\n");
    EXPECT_EQ(Slurp(dir_ / "dist_stat.txt"), "old stat\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 4);
}

}  // namespace
}  // namespace tavlo
