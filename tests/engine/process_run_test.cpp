/*
 * Runs ProcessRun end to end on real files and checks the status text, the files written and the
 * files left alone. The fixture gives a test its own folder holding just the input. A refusal test
 * plants old results, takes a snapshot of the folder with Folder(), runs, and compares the
 * snapshots, which shows changed contents and stray files alike. Tests of a successful run compare
 * the results with stored data or literal text and then count the files in the folder. A few tests
 * put a device behind a result's name to make writes fail, and the last one watches the process's
 * signal actions from within the progress callback.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "native_line_ends.h"
#include "tavlo/status_text.h"
#include "tavlo/tavlo.h"

namespace tavlo {
namespace {

namespace fs = std::filesystem;

// Tests compare the whole status with this text, so it must match the engine's wording character
// for character, the line break included.
const std::string kSuccess = "Processing...\nNo error. Processed succesfully.";

// Gives the wording shown in a dialog. The test of the close-pair options asks for the
// command-line form instead, as its messages name the options.
std::string Text(const ProcessResult& r) { return OutcomeText(r, StatusForm::Dialog); }

// Opened as binary so that line ends are seen just as they were written. A file that cannot be
// opened gives an empty string, so a missing file and an empty one look alike here.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces what the file held. The temporary stream closes at the end of the statement, so the
// text is on its way to the file before a run opens it. A failed write is not reported.
void Spit(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// Holds the folder and the file names that the tests share. Only the input exists at the start:
// the names of the results are just paths until a test plants files there or a run writes them.
class ProcessRunTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests apart that run at the same time in
        // separate processes.
        dir_ = fs::temp_directory_path() /
               ("tavlo_run_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process that ended early may have left a folder behind, and ids are used again.
        // Leftovers would spoil the file counts.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // A copy, so a test may overwrite its input without touching the stored data.
        Spit(in(), Slurp(fs::path(TAVLO_TEST_DATA) / "three.phy"));
    }
    void TearDown() override { fs::remove_all(dir_); }

    [[nodiscard]] std::string in() const { return (dir_ / "in.phy").string(); }
    [[nodiscard]] std::string out() const { return (dir_ / "out.phy").string(); }
    [[nodiscard]] std::string pdist() const { return (dir_ / "p.dist").string(); }
    // No test has to pass this name for the statistics to land here: the engine adds "_stat.txt"
    // to the name of the matrix, so p.dist gives p.dist_stat.txt.
    [[nodiscard]] std::string stat() const { return (dir_ / "p.dist_stat.txt").string(); }

    // Every file in the folder with its contents, to show that a refused run
    // changed nothing and left no temporary file behind.
    [[nodiscard]] std::map<std::string, std::string> Folder() const {
        // A map sorts by name, so two snapshots compare equal whatever order the directory lists
        // its entries in.
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(dir_)) {
            // The check follows links: a link to a file is read, while a folder or a link to a
            // device counts as empty. Reading /dev/full here would never end, as it gives zero
            // bytes without limit. What lies inside a subfolder is not seen.
            files[e.path().filename().string()] = e.is_regular_file() ? Slurp(e.path()) : "";
        }
        return files;
    }

    // The three texts differ, so a comparison also shows one old result put in place of another.
    void PlantOldResults() {
        Spit(out(), "old out\n");
        Spit(pdist(), "old dist\n");
        Spit(stat(), "old stat\n");
    }

    fs::path dir_;
};

TEST_F(ProcessRunTest, WritesAllThreeFilesAndReplacesOldOnes) {
    PlantOldResults();
    ProcessSettings s;
    s.mode = ConversionMode::NormalToPoint;
    const ProcessResult run = ProcessRun(in(), out(), pdist(), s);
    EXPECT_TRUE(run.ok);
    EXPECT_EQ(Text(run), kSuccess);
    const fs::path data(TAVLO_TEST_DATA);
    // Slurp keeps the bytes as they are, so the stored text must first get the line ends of the
    // system the test runs on.
    EXPECT_EQ(Slurp(out()), NativeLineEnds(Slurp(data / "three.point.phy")));
    EXPECT_EQ(Slurp(pdist()), NativeLineEnds(Slurp(data / "three.dist")));
    EXPECT_EQ(Slurp(stat()), NativeLineEnds(Slurp(data / "three.dist_stat.txt")));
    // The input, the outfile, the matrix and the statistics. A fifth entry would be a temporary
    // file left behind.
    EXPECT_EQ(Folder().size(), 4U);
}

// A true flag means that the name is missing, not that it is given.
struct MissingCase {
    bool in, out, pdist;
    const char* text;
};

TEST_F(ProcessRunTest, MissingNamesGiveTheirMessageAndTouchNothing) {
    // All seven ways to leave out at least one of three names, as each has a message of its own.
    const MissingCase cases[] = {
        {true, false, false,
         "Error: infile name not defined. Please press 'In file' button and enter infile name."},
        {false, true, false,
         "Error: outfile name not defined. Please press 'Out file' button and enter outfile "
         "name."},
        {true, true, false,
         "Error: infile and outfile names not defined. Please press 'In File' and 'Out file' "
         "buttons and enter file names."},
        {false, false, true,
         "Error: p-distances file name not defined. Please correct it and press 'Process' "
         "button again."},
        {true, false, true,
         "Error: infile and p-distance file names not defined. Please press the corresponding "
         "buttons, enter file names and press 'Process' button again."},
        {false, true, true,
         "Error: outfile and p-distance file names not defined. Please press the corresponding "
         "buttons, enter file names and press 'Process' button again."},
        {true, true, true,
         "Error: in, out and p-distance file names not defined. Please press the corresponding "
         "buttons, enter file names and press 'Process' button again."},
    };
    // Holds the input alone, so a run that creates an empty result before checking the names fails
    // the comparison.
    const auto before = Folder();
    for (const MissingCase& c : cases) {
        // The first row, for instance, passes an empty infile name with both result names given.
        const ProcessResult run =
            ProcessRun(c.in ? "" : in(), c.out ? "" : out(), c.pdist ? "" : pdist(), {});
        EXPECT_FALSE(run.ok);
        EXPECT_EQ(Text(run), c.text);
        EXPECT_EQ(Folder(), before);
    }
}

TEST_F(ProcessRunTest, RefusalsChangeNoFile) {
    PlantOldResults();
    Spit(dir_ / "bad.phy", "3 12\nAlpha     ACGT\nBeta      ACGT\n");
    fs::create_directory(dir_ / "sub");
    std::error_code noSymbolicLinks;
    // The overload with an error code does not throw, so a refusal by the system leads to the hard
    // link below instead of ending the test.
    fs::create_symlink(in(), dir_ / "link.phy", noSymbolicLinks);
    if (noSymbolicLinks) {
        // Windows lets only some users make symbolic links.
        fs::create_hard_link(in(), dir_ / "link.phy");
    }
    // A hard link has its own path and nothing that points back to the input. Comparing names or
    // resolving links would not find the match, only comparing the files themselves.
    fs::create_hard_link(in(), dir_ / "hard.phy");
    // Joining paths keeps the "." part, so this text differs from in() but names the same file.
    const std::string same = (dir_ / "." / "in.phy").string();
    ProcessSettings negative;
    // This and 508 below are the nearest values outside the allowed range of 0 to 507.
    negative.decimalPlaces = -1;
    ProcessSettings tooMany;
    tooMany.decimalPlaces = 508;
    // Used with p.dist_stat.txt as the infile: neither name given for a result matches the infile,
    // but the statistics name derived from this one does.
    const std::string stripped = (dir_ / "p.dist").string();
    struct Refusal {
        std::string in, out, pdist;
        ProcessSettings settings;
        const char* text;
    };
    // The text is the part of the status that tells one refusal from another. Paths in the
    // messages change from run to run, so whole messages are given only where they hold none.
    const Refusal refusals[] = {
        {in(), out(), pdist(), negative, "Error: decimal places must be from 0 to 507, found -1."},
        {in(), out(), pdist(), tooMany, "Error: decimal places must be from 0 to 507, found 508."},
        {in(), same, pdist(), {}, "is the same file as the infile"},
        {in(), (dir_ / "link.phy").string(), pdist(), {}, "is the same file as the infile"},
        {in(), out(), (dir_ / "hard.phy").string(), {}, "is the same file as the infile"},
        {in(), out(), out(), {}, "is the same file as the outfile"},
        {(dir_ / "p.dist_stat.txt").string(), out(), stripped, {}, "the same file as the infile"},
        {(dir_ / "none.phy").string(), out(), pdist(), {}, "(No such file or directory)"},
        {(dir_ / "sub").string(), out(), pdist(), {}, "(Is a directory)"},
        {in(), (dir_ / "sub").string(), pdist(), {}, "Error: cannot create outfile"},
        {in(), out(), (dir_ / "nowhere" / "p.dist").string(), {}, "Error: cannot create p-dist"},
        {(dir_ / "bad.phy").string(), out(), pdist(), {}, "bad.phy, line 4: expected the line"},
    };
    // Taken after the links, the folder and the bad input are made, so that the setup itself does
    // not count as a change.
    const auto before = Folder();
    for (const Refusal& r : refusals) {
        const ProcessResult run = ProcessRun(r.in, r.out, r.pdist, r.settings);
        const std::string status = Text(run);
        EXPECT_FALSE(run.ok) << status;
        // Searching backwards from position 0 can match only at the start, so this asks that the
        // status begin with "Error: ".
        EXPECT_EQ(status.rfind("Error: ", 0), 0U) << status;
        EXPECT_NE(status.find(r.text), std::string::npos) << status;
        EXPECT_EQ(Folder(), before) << status;
    }
}

TEST_F(ProcessRunTest, SiteRulesRefusedChangeNoFile) {
    PlantOldResults();
    Spit(dir_ / "protein.fa", ">a\nMKVLE\n>b\nMKILE\n");
    const std::string protein = (dir_ / "protein.fa").string();
    ProcessSettings similarity;
    similarity.asSimilarity = true;
    struct Refusal {
        std::string in;
        ProcessSettings settings;
        SiteRules rules;
        const char* text;
    };
    // The first row is refused for its settings alone, on nucleotide input. The other two are
    // refused for what the input holds, so the file has to be read before the run can tell.
    const Refusal refusals[] = {
        {in(),
         similarity,
         {false, SiteDrop::BothGaps, DistanceModel::Jc69},
         "Error: similarities are written for the p-distance only, not for the jc69 distance."},
        {protein,
         {},
         {true, SiteDrop::NonAcgt, DistanceModel::P},
         "protein.fa: the alignment reads as protein (it holds E, F, I, J, L, O, P, Q or Z), so "
         "no site can be dropped for holding other than A, C, G, T or U. No file was changed."},
        {protein,
         {},
         {false, SiteDrop::AnyGap, DistanceModel::K2p},
         "and the Jukes-Cantor and Kimura distances are for nucleotides. No file was changed."},
    };
    const auto before = Folder();
    for (const Refusal& r : refusals) {
        FormatOptions formats;
        // Set afresh for each row, so no rule carries over from the row before.
        formats.siteRules = r.rules;
        const ProcessResult run = ProcessRun(r.in, out(), pdist(), r.settings, {}, formats);
        EXPECT_FALSE(run.ok) << Text(run);
        EXPECT_NE(Text(run).find(r.text), std::string::npos) << Text(run);
        EXPECT_EQ(Folder(), before) << Text(run);
    }
    // A check refuses what the run would, and takes a rule that suits protein.
    FormatOptions formats;
    formats.siteRules.drop = SiteDrop::Ambiguous;
    EXPECT_TRUE(CheckInput(protein, {}, formats).ok);
    formats.siteRules.drop = SiteDrop::NonAcgt;
    EXPECT_FALSE(CheckInput(protein, {}, formats).ok);
}

// Refusals of a run that writes only the close pairs, each with the options
// that cause it.
TEST_F(ProcessRunTest, CloseRunRefusalsChangeNoFile) {
    PlantOldResults();
    const std::string clusters = (dir_ / "clusters.tsv").string();
    Spit(clusters, "old clusters\n");
    struct Refusal {
        const char* name;
        FormatOptions formats;
        std::string text;
    };
    std::vector<Refusal> refusals;
    refusals.reserve(16);  // each row's options are set through a reference
    // Starts a row from the long layout, which the close pairs need, and returns its options so
    // that the caller can alter what the row is about. A maxDifferences of -1 stands for no limit.
    const auto refusal = [&](const char* name, const std::string& clustersFile,
                             long long maxDifferences, const std::string& text) -> FormatOptions& {
        Refusal& r = refusals.emplace_back(Refusal{name, {}, text});
        r.formats.layout = MatrixLayout::Long;
        r.formats.clustersFile = clustersFile;
        r.formats.maxDifferences = maxDifferences;
        return r.formats;
    };
    refusal("most differences in another layout", "", 2, "needs the long layout").layout =
        MatrixLayout::Square;
    refusal("clusters in another layout", clusters, 2, "needs the long layout").layout =
        MatrixLayout::Tsv;
    refusal("clusters without a limit", clusters, -1,
            "Error: the clusters file needs a limit on the pairs, as a kept pair links its taxa. "
            "Please give --max-differences K or --max-distance X");
    refusal("clusters on standard output", "-", 2,
            "Error: the clusters file cannot be standard output ('-').");
    refusal("clusters as the matrix", pdist(), 2,
            "the clusters file " + pdist() + " is the same file as the p-distances file");
    // The "." keeps this path from matching the infile's name letter for letter.
    refusal("clusters as the input", (dir_ / "." / "in.phy").string(), 2,
            "is the same file as the infile");
    refusal("clusters in no folder", (dir_ / "nowhere" / "c.tsv").string(), 2,
            "Error: cannot create clusters file");
    FormatOptions& statistics =
        refusal("clusters as the statistics", clusters, 2, "is the same file as the statistics");
    statistics.statistics = {StatisticsTarget::Kind::Path, clusters};
    // The row also has a valid limit of 2 differences, which must not hide the unreadable one.
    FormatOptions& value = refusal("clusters and a bad limit", clusters, 2, "found '0.1x'");
    value.pairLimit = "0.1x";
    FormatOptions& nearestCsv =
        refusal("nearest in another layout", "", -1,
                "Error: the nearest taxa need the long layout of the p-distances file.");
    nearestCsv.nearest = 1;
    nearestCsv.layout = MatrixLayout::Csv;
    // Asking for the 3 nearest taxa does not count as a limit on the pairs, so the clusters file
    // is still refused.
    refusal("nearest and clusters without a limit", clusters, -1,
            "Error: the clusters file needs a limit on the pairs")
        .nearest = 3;
    const auto before = Folder();
    for (const Refusal& r : refusals) {
        const ProcessResult run = ProcessRun(in(), out(), pdist(), {}, {}, r.formats);
        EXPECT_FALSE(run.ok) << r.name;
        // Only the command line sets these options: its text names them.
        const std::string text = OutcomeText(run, StatusForm::CommandLine);
        EXPECT_EQ(text.rfind("Error: ", 0), 0U) << text;
        // The row's name goes with a failure because several rows expect similar texts.
        EXPECT_NE(text.find(r.text), std::string::npos) << r.name << ": " << text;
        EXPECT_EQ(Folder(), before) << r.name;
    }
}

// The clusters file takes its place with the other results or not at all:
// a run that fails once the pairs are counted, here on a full disk, leaves
// the earlier file as it was.
TEST_F(ProcessRunTest, ClustersFileIsCommittedWithTheOtherResults) {
    PlantOldResults();
    const std::string clusters = (dir_ / "clusters.tsv").string();
    Spit(clusters, "old clusters\n");
    FormatOptions formats;
    // The limit includes its own value: Alpha and Beta differ at exactly 2 sites and are kept
    // below.
    formats.maxDifferences = 2;
    formats.clustersFile = clusters;
    formats.layout = MatrixLayout::Long;
    if (fs::exists("/dev/full")) {
        // The link gives the device a name inside the folder. It is made before the snapshot,
        // which records it as empty.
        fs::create_symlink("/dev/full", dir_ / "full");
        // The statistics are asked for by name here, so that they are written despite the limit
        // and meet the full disk.
        formats.statistics = {StatisticsTarget::Kind::Path, (dir_ / "full").string()};
        const auto before = Folder();
        const ProcessResult run = ProcessRun(in(), out(), pdist(), {}, {}, formats);
        EXPECT_FALSE(run.ok);
        EXPECT_NE(Text(run).find("(No space left on device)"), std::string::npos) << Text(run);
        EXPECT_EQ(Folder(), before);
        // The link and the statistics target must go before the second run, which has to succeed
        // and leave five files.
        fs::remove(dir_ / "full");
        formats.statistics = {};
    }
    const ProcessResult run = ProcessRun(in(), out(), pdist(), {}, {}, formats);
    ASSERT_TRUE(run.ok) << Text(run);
    // The one kept pair links Alpha and Beta into cluster 1 of size 2. Gamma has no kept pair but
    // still gets a row, as a cluster of its own.
    EXPECT_EQ(Slurp(clusters), NativeLineEnds("taxon\tcluster\tsize\n"
                                              "Alpha\t1\t2\n"
                                              "Beta\t1\t2\n"
                                              "Gamma\t2\t1\n"));
    // Alpha and Beta differ at 2 of 12 compared sites, and 2 / 12 is 0.1667 to four places.
    // Gamma's pairs are over the limit and are absent.
    EXPECT_EQ(Slurp(pdist()), NativeLineEnds("taxon1\ttaxon2\tdifferences\tcompared\tvalue\n"
                                             "Beta\tAlpha\t2\t12\t0.1667\n"));
    // The statistics stay aside under a limit, and no helper file is left.
    EXPECT_EQ(Slurp(stat()), "old stat\n");
    // The input, the outfile, the matrix, the old statistics and the clusters.
    EXPECT_EQ(Folder().size(), 5U);
}

TEST_F(ProcessRunTest, SecondRunReplacesTheResults) {
    ProcessSettings s;
    ASSERT_EQ(Text(ProcessRun(in(), out(), pdist(), s)), kSuccess);
    s.asPercent = true;
    ASSERT_EQ(Text(ProcessRun(in(), out(), pdist(), s)), kSuccess);
    // The same 2 differences in 12 sites as a percentage, which the first run wrote as a fraction.
    // Finding it shows that the second matrix took the first one's place.
    EXPECT_NE(Slurp(pdist()).find("16.6667"), std::string::npos);
    EXPECT_EQ(Folder().size(), 4U);
}

// A result on a full disk, here /dev/full behind the result's name: the run
// stops at the first failed write instead of counting every pair first.
// Reading the input is the first 30% of the progress; 8,000 taxa make about
// eight blocks of pairs, and a run that stops reports none of them. A full
// outfile also ends the reading, after a few of the input's 3 MB.
TEST_F(ProcessRunTest, FullDiskStopsTheCount) {
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "the system has no /dev/full";
    }
    std::string alignment = "8000 400\n";
    for (int t = 0; t < 8000; ++t) {
        std::string name = "T" + std::to_string(t);
        // The name field is 10 characters wide, so short names are padded to keep the sites from
        // being read as part of them.
        name.resize(10, ' ');
        alignment += name;
        for (int s = 0; s < 400; ++s) {
            // The step through the letters depends on the taxon: taxon 0 is all A, while taxon 1
            // starts at G and moves on by one letter a site.
            alignment.push_back("ACGT-"[(t * 7 + s * (t % 13)) % 5]);
        }
        alignment += "\n";
    }
    Spit(in(), alignment);
    for (const std::string& full : {out(), pdist(), stat()}) {
        for (const std::string& f : {out(), pdist(), stat()}) {
            // Removes the link of the round before, not the device behind it. Making a link fails
            // where the name is taken.
            fs::remove(f);
        }
        fs::create_symlink("/dev/full", full);
        int percent = -1;
        RunOptions options;
        options.threads = 2;
        // Keeps the last value reported, which tells how far the run got before it stopped.
        options.progress = [&percent](int p) { percent = p; };
        // A matrix on a device needs the statistics file named.
        FormatOptions formats;
        formats.statistics.kind = StatisticsTarget::Kind::Path;
        formats.statistics.path = stat();
        const ProcessResult run =
            ProcessRun(in(), out(), pdist(), ProcessSettings{}, options, formats);
        EXPECT_FALSE(run.ok) << full;
        EXPECT_NE(Text(run).find("(No space left on device)"), std::string::npos) << Text(run);
        // A full outfile must stop the run within half of the reading's 30%. With the other two
        // full, reading may finish, but no block of pairs may be reported after it.
        EXPECT_LE(percent, full == out() ? 15 : 30) << full;
    }
}

TEST_F(ProcessRunTest, FastaOutputKeepsWholeNamesAndReadsBackToTheSameMatrix) {
    // Names alike in their first 10 characters, and more than one line of sites.
    std::string fasta;
    const std::string sites = "ACGTACGTAC";
    for (int t = 0; t < 4; ++t) {
        // The names have 14 characters and differ only in the last, so cutting them to 10 would
        // make all four the same.
        fasta += ">specimen_0000" + std::to_string(t) + "\n";
        for (int line = 0; line < 7; ++line) {
            std::string part = sites;
            // The gap moves one place on with each line and each taxon: taxon 0 has it at sites 0,
            // 11, 22 and so on, taxon 1 at 1, 12, 23.
            part[static_cast<std::size_t>((t + line) % 10)] = '-';
            fasta += part + "\n";
        }
    }
    Spit(dir_ / "in.fa", fasta);
    FormatOptions formats;
    formats.outFormat = AlignmentFormat::Fasta;
    formats.layout = MatrixLayout::Tsv;
    for (const ConversionMode mode :
         {ConversionMode::NormalToPoint, ConversionMode::PointToNormal}) {
        ProcessSettings settings;
        settings.mode = mode;
        const std::string first = (dir_ / "first.tsv").string();
        ASSERT_EQ(Text(ProcessRun((dir_ / "in.fa").string(), out(), first, settings, {}, formats)),
                  kSuccess);
        const std::string written = Slurp(out());
        // The line end straight after the name shows that it was neither cut nor padded.
        EXPECT_EQ(written.rfind(">specimen_00000" + NativeLineEnds("\n"), 0), 0U) << written;
        // 70 sites: a line of 60 and one of 10.
        const std::string nl = NativeLineEnds("\n");
        // The first line of sites begins after the name's line, and the second after that one.
        const std::size_t start = written.find(nl) + nl.size();
        const std::size_t second = written.find(nl, start) + nl.size();
        EXPECT_EQ(written.find(nl, start) - start, 60U) << written;
        EXPECT_EQ(written.find(nl, second) - second, 10U) << written;
        ProcessSettings back;
        // The outfile may hold dots from the point form, so it is read back in the mode that turns
        // them into letters.
        back.mode = ConversionMode::PointToNormal;
        const std::string again = (dir_ / "second.tsv").string();
        ASSERT_EQ(Text(ProcessRun(out(), (dir_ / "again.fa").string(), again, back, {}, formats)),
                  kSuccess);
        // Equal matrices show that neither the names nor the sites changed on the way through the
        // outfile.
        EXPECT_EQ(Slurp(first), Slurp(again));
        EXPECT_NE(Slurp(first).find("specimen_00003"), std::string::npos);
        fs::remove(out());
    }
}

TEST_F(ProcessRunTest, ADeviceIsSaidToHoldPartOfAResultOnlyWhereSomeWentToIt) {
#ifdef _WIN32
    GTEST_SKIP() << "the null device is NUL, not a path";
#else
    // The null device is not written at all, so another device that keeps
    // nothing stands in.
    const std::string received = "/dev/zero is not a file and may have received part";
    // A header refused before anything was written.
    Spit(in(), "x y\nAlpha     ACGT\n");
    // The header holds no numbers, so the run fails before it has a row to write and must not say
    // that the device received anything.
    ProcessResult r = ProcessRun(in(), "/dev/zero", pdist(), {});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(Text(r).find(received), std::string::npos) << Text(r);
    // A second block cut short after the first went on its way.
    const std::string sites(200000, 'A');
    // The header promises 400000 sites. The first block gives both taxa 200000, but the second has
    // a line for Alpha and none for Beta, so the fault comes to light only after a full block was
    // read.
    Spit(in(), "2 400000\nAlpha     " + sites + "\nBeta      " + sites + "\n\n" + sites + "\n");
    r = ProcessRun(in(), "/dev/zero", pdist(), {});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(Text(r).find(received), std::string::npos) << Text(r);
    EXPECT_FALSE(fs::exists(pdist()));
#endif
}

#ifndef _WIN32
// The action of a signal as the progress of a run sees it, and after.
bool Defaulted(int sig) {
    // With no new action given, the call only reports the present one.
    struct sigaction now {};
    ::sigaction(sig, nullptr, &now);
    // The flag is tested first, as the plain handler field has a meaning only when the flag is
    // clear.
    return (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_DFL;
}

// A run changes no signal action until the program asks it to clean up, and
// then only while it has results pending.
TEST_F(ProcessRunTest, SignalActionsChangeOnlyWhenAskedAndOnlyDuringARun) {
    RunOptions options;
    // Starts as false, so the test also fails if the run never reports progress.
    bool defaultedDuringRun = false;
    options.progress = [&](int) {
        defaultedDuringRun = Defaulted(SIGTERM) && Defaulted(SIGINT) && Defaulted(SIGXFSZ);
    };
    ASSERT_TRUE(ProcessRun(in(), out(), pdist(), {}, options).ok);
    EXPECT_TRUE(defaultedDuringRun);

    // The run above has to come first, as it shows the behaviour before the program asks for the
    // clean-up.
    CleanUpOnFatalSignals();
    bool caughtDuringRun = false;
    options.progress = [&](int) {
        struct sigaction xfsz {};
        ::sigaction(SIGXFSZ, nullptr, &xfsz);
        // SIGXFSZ is ignored rather than caught: a write beyond the file size limit then fails
        // with an error that the run can report, instead of ending the process.
        caughtDuringRun = !Defaulted(SIGTERM) && !Defaulted(SIGPIPE) && xfsz.sa_handler == SIG_IGN;
    };
    ASSERT_TRUE(ProcessRun(in(), out(), pdist(), {}, options).ok);
    EXPECT_TRUE(caughtDuringRun);
    // Once the run is over, the default actions must be back, so that the program's own handling
    // of signals is not disturbed.
    EXPECT_TRUE(Defaulted(SIGTERM) && Defaulted(SIGPIPE) && Defaulted(SIGXFSZ));
}
#endif

}  // namespace
}  // namespace tavlo
