// Runs against a database file, held to runs over both alignments together
// and to the plain count of each pair.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "count/site_rules.h"
#include "low_diversity_rows.h"
#include "native_line_ends.h"
#include "null_device.h"
#include "output/matrix_value.h"
#include "plain_counts.h"
#include "tavlo/status_text.h"
#include "tavlo/tavlo.h"

namespace tavlo {
namespace {

namespace fs = std::filesystem;

// Reads in binary, so line ends come back byte for byte as the run wrote them. A file that cannot
// be opened gives empty text, not an error.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces whatever the file held. The unnamed stream closes at the end of the statement, so the
// text is on disk before a run opens the file.
void Spit(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// A line end that closes the text adds no empty line, but an empty line in the middle is kept:
// "a\n\nb\n" gives "a", "" and "b". The check of the blank second line in the statistics file
// relies on this.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // The runs may end lines with "\r\n" on some systems; without the '\r' the same expected
        // lines serve everywhere.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> Cells(const std::string& line, char separator) {
    std::vector<std::string> cells;
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, separator);) {
        cells.push_back(cell);
    }
    // getline yields nothing after a final separator, so an empty last cell is added by hand.
    // "a\t\t" gives "a" and "" from the loop and one more "" here, three cells in all, which keeps
    // the column counts exact.
    if (!line.empty() && line.back() == separator) {
        cells.emplace_back();
    }
    return cells;
}

struct Taxon {
    std::string name;
    std::string row;
};

// Each taxon takes exactly two lines, with its row unbroken, in the order of the vector. The tests
// take the expected order of rows, columns and pairs from the same vectors.
std::string Fasta(const std::vector<Taxon>& taxa) {
    std::string text;
    for (const Taxon& t : taxa) {
        text += ">" + t.name + "\n" + t.row + "\n";
    }
    return text;
}

// Gives each test a folder of its own. After MakeAlignments, in_ and db_ hold the same taxa in the
// same order as in.fa and db.fa, so expected output can be built from them without reading the
// alignments back.
class AgainstRunTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name together keep tests that run at the same time in
        // separate processes out of each other's folders.
        dir_ = fs::temp_directory_path() /
               ("tavlo_against_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier process with the same id may have left, since Folder and the
        // refusal tests look at everything in here.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    [[nodiscard]] std::string at(const std::string& name) const { return (dir_ / name).string(); }

    // Every file in the folder with its contents.
    [[nodiscard]] std::map<std::string, std::string> Folder() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(dir_)) {
            // A directory is listed with empty contents, so one that a run creates still makes two
            // snapshots differ.
            files[e.path().filename().string()] = e.is_regular_file() ? Slurp(e.path()) : "";
        }
        return files;
    }

    // IN's taxa and the database's, from one low-diversity alignment, so
    // that close and far pairs, gaps, small letters and ambiguity meet
    // across the two sets.
    void MakeAlignments(std::size_t inTaxa, std::size_t dbTaxa, std::size_t sites,
                        std::uint64_t seed) {
        // Both sets come from a single call, so they belong to one family; two calls would not
        // promise close pairs across the sets.
        const std::vector<std::string> rows = LowDiversityRows(inTaxa + dbTaxa, sites, seed);
        in_.clear();
        db_.clear();
        // Every few rows trade places, so that neither set holds only the
        // first rows of the family.
        for (std::size_t r = 0; r < rows.size(); ++r) {
            // Takes rows 1, 4, 7 and so on until IN is full; with 9 and 41 taxa the last is row
            // 25. The second condition takes all remaining rows once only as many are left as IN
            // still needs, so IN always reaches its size. The size test must stay first, as it
            // keeps the unsigned subtraction from wrapping.
            const bool toIn =
                in_.size() < inTaxa && (r % 3 == 1 || rows.size() - r <= inTaxa - in_.size());
            if (toIn) {
                // The number is the taxon's place in its own set, and PairsOfBoth tells the sets
                // apart by the prefixes "in_" and "db_".
                in_.push_back({"in_" + std::to_string(in_.size()), rows[r]});
            } else {
                db_.push_back({"db_" + std::to_string(db_.size()), rows[r]});
            }
        }
        Spit(at("in.fa"), Fasta(in_));
        Spit(at("db.fa"), Fasta(db_));
        // IN's taxa go first, so every database taxon is the later one of a cross pair and its
        // name opens the line in the long layout.
        std::vector<Taxon> both = in_;
        both.insert(both.end(), db_.begin(), db_.end());
        Spit(at("both.fa"), Fasta(both));
    }

    // The long layout's fields after the names, for every pair of an IN
    // taxon and a database taxon, from a run over both alignments together
    // (where the database's taxa come later), with the same settings.
    std::map<std::string, std::string> PairsOfBoth(const ProcessSettings& settings,
                                                   FormatOptions formats) {
        // The options came by value, so these changes leave the caller's own untouched. Limits and
        // site rules stay as given, and a pair beyond a limit is therefore missing from the map
        // too.
        formats.layout = MatrixLayout::Long;
        formats.against.clear();
        formats.statistics.kind = StatisticsTarget::Kind::None;
        const ProcessResult run =
            ProcessRun(at("both.fa"), kNullDevice, at("both.dist"), settings, {}, formats);
        // A fatal assertion needs a function that returns nothing, so a failed run is only noted
        // here; the caller stops when the map comes back empty.
        EXPECT_TRUE(run.ok) << OutcomeText(run, StatusForm::CommandLine);
        std::map<std::string, std::string> pairs;
        const std::vector<std::string> lines = Lines(Slurp(at("both.dist")));
        // Starts at 1 to pass over the header line.
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const std::size_t first = lines[i].find('\t');
            const std::size_t second = lines[i].find('\t', first + 1);
            const std::string later = lines[i].substr(0, first);
            const std::string earlier = lines[i].substr(first + 1, second - first - 1);
            // Pairs within one set are dropped, as a run against a database does not write them.
            // The key is turned round to put IN first: "db_4\tin_2\t7\t330\t0.0212" is stored
            // under "in_2\tdb_4" as "7\t330\t0.0212".
            if (later.rfind("db_", 0) == 0 && earlier.rfind("in_", 0) == 0) {
                pairs[earlier + "\t" + later] = lines[i].substr(second + 1);
            }
        }
        return pairs;
    }

    fs::path dir_;
    std::vector<Taxon> in_;
    std::vector<Taxon> db_;
};

// One combination of rules, value form and limits. The same settings go to the run over both
// alignments and to the run against the database, so a case needs no expected numbers of its own.
struct RulesCase {
    const char* name;
    SiteRules rules;
    bool percent;
    bool similarity;
    int decimals;
    const char* limit;         // "" for none
    long long maxDifferences;  // -1 for none
};

// The last two cases carry limits and so run in the long layout only; the others run in all three
// layouts. With similarity the limit is a least value: 0.985 keeps a pair with 3 differences in
// 200 sites, which is exactly 0.985, and drops one with 4.
const RulesCase kRulesCases[] = {
    {"default", {}, false, false, 4, "", -1},
    {"k2p_ambiguous_folded",
     {true, SiteDrop::Ambiguous, DistanceModel::K2p},
     false,
     false,
     5,
     "",
     -1},
    {"jc69_any_gap_percent",
     {false, SiteDrop::AnyGap, DistanceModel::Jc69},
     true,
     false,
     2,
     "",
     -1},
    {"non_acgt_similarity_limit",
     {true, SiteDrop::NonAcgt, DistanceModel::P},
     false,
     true,
     3,
     "0.985",
     -1},
    {"k2p_limits", {false, SiteDrop::BothGaps, DistanceModel::K2p}, false, false, 4, "0.02", 4},
};

// Every pair written is the same pair's line of a run over both alignments
// together, in IN's order and then the database's, under every rule, model
// and limit; the tables hold the same values, and the statistics the same
// counts.
TEST_F(AgainstRunTest, EveryPairIsThePairOfARunOverBoth) {
    // Makes 9 times 41, or 369, pairs across the sets.
    MakeAlignments(9, 41, 333, 7);
    for (const RulesCase& c : kRulesCases) {
        SCOPED_TRACE(c.name);
        ProcessSettings settings;
        settings.asPercent = c.percent;
        settings.asSimilarity = c.similarity;
        settings.decimalPlaces = c.decimals;
        FormatOptions formats;
        formats.siteRules = c.rules;
        formats.pairLimit = c.limit;
        formats.maxDifferences = c.maxDifferences;
        const bool limited = !formats.pairLimit.empty() || formats.maxDifferences >= 0;
        // Worked out once for each case, since neither the layout nor the number of threads may
        // change a value.
        const std::map<std::string, std::string> both = PairsOfBoth(settings, formats);
        ASSERT_FALSE(both.empty());

        std::vector<MatrixLayout> layouts = {MatrixLayout::Long};
        // A table has a cell for every pair, and the check below looks each one up with at(),
        // which throws for a pair that a limit left out.
        if (!limited) {
            layouts.push_back(MatrixLayout::Tsv);
            layouts.push_back(MatrixLayout::Csv);
        }
        for (const MatrixLayout layout : layouts) {
            for (const unsigned threads : {1U, 3U}) {
                // The last digit of the trace is the number of threads and the digits before it
                // are the layout.
                SCOPED_TRACE(static_cast<int>(layout) * 10 + static_cast<int>(threads));
                formats.layout = layout;
                formats.against = at("db.fa");
                formats.statistics = {StatisticsTarget::Kind::Path, at("pairs.stat")};
                RunOptions options;
                options.threads = threads;
                const ProcessResult run = ProcessRun(at("in.fa"), at("out.phy"), at("p.dist"),
                                                     settings, options, formats);
                ASSERT_TRUE(run.ok) << OutcomeText(run, StatusForm::CommandLine);
                const std::vector<std::string> lines = Lines(Slurp(at("p.dist")));
                const std::vector<std::string> stat = Lines(Slurp(at("pairs.stat")));
                // Stops here if the file is short, as the next two checks index its first two
                // lines.
                ASSERT_GE(stat.size(), 2U);
                EXPECT_EQ(stat[0], StatisticsTitle(c.rules));
                EXPECT_EQ(stat[1], "");
                std::vector<std::string> expectedStat;
                if (layout == MatrixLayout::Long) {
                    std::vector<std::string> expected;
                    for (const Taxon& i : in_) {
                        for (const Taxon& d : db_) {
                            const std::string key = i.name + "\t" + d.name;
                            const auto found = both.find(key);
                            // A pair may be absent from the reference only when a limit is set.
                            // Without one, the lookup must succeed, and the assertion inside ends
                            // the test before an end iterator is read.
                            if (found != both.end() || !limited) {
                                ASSERT_NE(found, both.end()) << key;
                                expected.push_back(key + "\t" + found->second);
                                const std::vector<std::string> f = Cells(found->second, '\t');
                                // The fields are differences, compared sites and value, so
                                // "7\t330\t0.0212" becomes "7/330" in the statistics.
                                expectedStat.push_back(key + "\t" + f[0] + "/" + f[1]);
                            }
                        }
                    }
                    // A limit that keeps some pairs and leaves out others.
                    if (limited) {
                        EXPECT_GT(expected.size(), 0U);
                        EXPECT_LT(expected.size(), in_.size() * db_.size());
                    }
                    ASSERT_EQ(lines.size(), expected.size() + 1);
                    // Searching backwards from position 0 can match only at the start, so this is
                    // a prefix test and columns after "value" are allowed.
                    EXPECT_EQ(lines[0].rfind("taxon1\ttaxon2\tdifferences\tcompared\tvalue", 0),
                              0U);
                    for (std::size_t k = 0; k < expected.size(); ++k) {
                        ASSERT_EQ(lines[k + 1], expected[k]);
                    }
                } else {
                    const char separator = layout == MatrixLayout::Csv ? ',' : '\t';
                    ASSERT_EQ(lines.size(), in_.size() + 1);
                    const std::vector<std::string> header = Cells(lines[0], separator);
                    ASSERT_EQ(header.size(), db_.size() + 1);
                    // The corner above the taxon names is empty, so database names start in the
                    // second column and IN's rows on the second line.
                    EXPECT_EQ(header[0], "");
                    for (std::size_t e = 0; e < db_.size(); ++e) {
                        EXPECT_EQ(header[e + 1], db_[e].name);
                    }
                    for (std::size_t j = 0; j < in_.size(); ++j) {
                        const std::vector<std::string> row = Cells(lines[j + 1], separator);
                        ASSERT_EQ(row.size(), db_.size() + 1);
                        EXPECT_EQ(row[0], in_[j].name);
                        for (std::size_t e = 0; e < db_.size(); ++e) {
                            const std::string key = in_[j].name + "\t" + db_[e].name;
                            // The table shows only the value, field 2. The two counts behind it go
                            // to the expected statistics, which is where a wrong count with the
                            // same rounded value would show.
                            const std::vector<std::string> f = Cells(both.at(key), '\t');
                            ASSERT_EQ(row[e + 1], f[2]) << key;
                            expectedStat.push_back(key + "\t" + f[0] + "/" + f[1]);
                        }
                    }
                }
                // The title and the blank line come before the pairs, hence the offset of 2.
                ASSERT_EQ(stat.size(), expectedStat.size() + 2);
                for (std::size_t k = 0; k < expectedStat.size(); ++k) {
                    ASSERT_EQ(stat[k + 2], expectedStat[k]);
                }
                // OUT is IN converted, as a run without a database writes it.
                FormatOptions alone = formats;
                // The copy still names pairs.stat for its statistics, so this run must come after
                // that file has been read into stat. The limits and site rules stay the same,
                // leaving the database as the difference that matters for OUT.
                alone.against.clear();
                alone.layout = MatrixLayout::Long;
                const ProcessResult plain = ProcessRun(at("in.fa"), at("alone.phy"),
                                                       at("alone.dist"), settings, options, alone);
                ASSERT_TRUE(plain.ok);
                EXPECT_EQ(Slurp(at("out.phy")), Slurp(at("alone.phy")));
            }
        }
    }
}

// A database wide enough that IN's rows are counted in several blocks and
// formatted in several pieces: each value is the plain count's.
TEST_F(AgainstRunTest, WideDatabaseInBlocksEqualsThePlainCount) {
    // Gives 210,000 pairs across the sets. A run over both alignments together would count about
    // 2.45 billion, so the expected values come from the plain count here.
    MakeAlignments(3, 70000, 70, 11);
    ProcessSettings settings;
    FormatOptions formats;
    formats.siteRules = {true, SiteDrop::Ambiguous, DistanceModel::P};
    formats.layout = MatrixLayout::Tsv;
    formats.against = at("db.fa");
    formats.statistics.kind = StatisticsTarget::Kind::None;
    RunOptions options;
    options.threads = 4;
    const ProcessResult run =
        ProcessRun(at("in.fa"), kNullDevice, at("p.dist"), settings, options, formats);
    ASSERT_TRUE(run.ok) << OutcomeText(run, StatusForm::CommandLine);
    const std::vector<std::string> lines = Lines(Slurp(at("p.dist")));
    ASSERT_EQ(lines.size(), in_.size() + 1);
    for (std::size_t j = 0; j < in_.size(); ++j) {
        const std::vector<std::string> row = Cells(lines[j + 1], '\t');
        ASSERT_EQ(row.size(), db_.size() + 1);
        for (std::size_t e = 0; e < db_.size(); ++e) {
            // The plain count gets the rows as generated and applies the site rules itself, so it
            // does not lean on the run's own reading of the file.
            const PairCount pair = CountPairPlain(in_[j].row.data(), db_[e].row.data(),
                                                  in_[j].row.size(), formats.siteRules, false);
            std::string value;
            AppendMatrixValue(value, pair.diffs, pair.compared, settings);
            // The value writer may pad with spaces, while a table cell has none. Both ends are
            // trimmed: in "0.0143  " the last character that is not a space is at 5, so the text
            // is cut to 6.
            value = value.substr(value.find_first_not_of(' '));
            value.resize(value.find_last_not_of(' ') + 1);
            // Fatal, so that a fault spread over the table reports its first cell and not
            // thousands.
            ASSERT_EQ(row[e + 1], value) << in_[j].name << " " << db_[e].name;
        }
    }
}

// One run that must be refused. The database's text always goes to db.fa, while databaseName says
// which file the run is pointed at, so a case can name a missing file or one of the run's own. The
// text need only occur in the message, so some cases give just a part of it.
struct Refusal {
    const char* name;
    const char* database;  // the database's text; "" to leave it as made
    const char* databaseName;
    MatrixLayout layout;
    bool heatmap;
    StatusKind kind;
    const char* text;  // the command line's text, with @ for the folder
};

// Each refusal names the file at fault and leaves every file as it was.
TEST_F(AgainstRunTest, RefusalsNameTheFileAndChangeNothing) {
    const Refusal cases[] = {
        {"other sites", ">d1\nACGTACGTACG\n", "db.fa", MatrixLayout::Tsv, false,
         StatusKind::DatabaseSiteCount,
         "Error: the database file @/db.fa has 11 sites, the infile @/in.fa has 12. No file was "
         "changed."},
        {"protein database", ">d1\nACGTACGTACEF\n", "db.fa", MatrixLayout::Tsv, false,
         StatusKind::DatabaseAlphabet,
         "Error: the database file @/db.fa reads as protein (it holds E, F, I, J, L, O, P, Q or "
         "Z) and the infile @/in.fa as nucleotides, so their pairs cannot be compared. No file "
         "was changed."},
        {"repeated name", ">d1\nACGTACGTACGT\n>Beta\nACGTACGTACGT\n", "db.fa", MatrixLayout::Long,
         false, StatusKind::NameInBoth,
         "Error: database file @/db.fa, line 3: the taxon name 'Beta' is in the infile @/in.fa "
         "too, and the pairs of one name could not be told apart. No file was changed."},
        {"repeated name in phylip", "2 12\nd1        ACGTACGTACGT\nGamma     ACGTACGTACGT\n",
         "db.fa", MatrixLayout::Csv, false, StatusKind::NameInBoth,
         "Error: database file @/db.fa, taxon 2: the taxon name 'Gamma' is in the infile "
         "@/in.fa too"},
        {"malformed database", ">d1\nACGTACGTACGT\n>d2\nACGT\n", "db.fa", MatrixLayout::Tsv, false,
         StatusKind::BadInput, "Error: database file @/db.fa, line 3: expected 12 sites"},
        {"missing database", "", "none.fa", MatrixLayout::Tsv, false, StatusKind::CannotOpen,
         "Error: cannot open database file @/none.fa ("},
        {"phylip layout", "", "db.fa", MatrixLayout::Phylip, false, StatusKind::AgainstLayout,
         "Error: a run against a database file writes its pairs in the tsv, csv or long layout, "
         "not in the phylip layout, which holds one set of taxa. No file was changed."},
        {"square layout", "", "db.fa", MatrixLayout::Square, false, StatusKind::AgainstLayout,
         "not in the square layout"},
        {"heatmap", "", "db.fa", MatrixLayout::Tsv, true, StatusKind::AgainstMakesNoFile,
         "Error: a run against a database file makes no heatmap file @/heat.png"},
        {"database is pdist", "", "p.dist", MatrixLayout::Tsv, false, StatusKind::SameFile,
         "Error: the database file @/p.dist is the same file as the p-distances file @/p.dist."},
        {"database is infile", "", "in.fa", MatrixLayout::Tsv, false, StatusKind::SameFile,
         "Error: the database file @/in.fa is the same file as the infile @/in.fa."},
        {"database is statistics", "", "p.dist_stat.txt", MatrixLayout::Tsv, false,
         StatusKind::SameFile, "is the same file as the statistics file"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Spit(at("in.fa"), Slurp(fs::path(TAVLO_TEST_DATA) / "three.fa"));
        Spit(at("db.fa"), *c.database != '\0' ? c.database : ">d1\nACGTACGTACGT\n");
        // The outputs exist beforehand with known text, so a run that truncates or rewrites one
        // before refusing is caught. p.dist_stat.txt is where the statistics go when no other path
        // is set.
        Spit(at("out.phy"), "old out\n");
        Spit(at("p.dist"), "old dist\n");
        Spit(at("p.dist_stat.txt"), "old stat\n");
        const auto before = Folder();
        FormatOptions formats;
        formats.layout = c.layout;
        formats.against = at(c.databaseName);
        if (c.heatmap) {
            formats.valueFile.path = at("heat.png");
            // These callbacks do nothing, because the request for a heatmap alone must bring the
            // refusal.
            formats.valueFile.row = [](std::size_t, const double*) {};
            formats.valueFile.finish = [](const std::function<bool(const char*, std::size_t)>&) {
                return std::string();
            };
        }
        const ProcessResult run =
            ProcessRun(at("in.fa"), at("out.phy"), at("p.dist"), {}, {}, formats);
        // The checks are not fatal, so one failing case still shows its message and lets the later
        // cases run.
        EXPECT_FALSE(run.ok);
        EXPECT_EQ(run.outcome.kind, c.kind);
        std::string text = c.text;
        // "@/" stands for the folder, with the system's separator.
        const std::string folder = (dir_ / "").string();
        for (std::size_t p = text.find("@/"); p != std::string::npos; p = text.find("@/", p)) {
            text.replace(p, 2, folder);
            // Moves past the inserted folder, so that an "@/" within the folder's own path is not
            // replaced again.
            p += folder.size();
        }
        EXPECT_NE(OutcomeText(run, StatusForm::CommandLine).find(text), std::string::npos)
            << OutcomeText(run, StatusForm::CommandLine);
        // Compares names as well as contents, so a file left behind fails just as a changed one
        // does.
        EXPECT_EQ(Folder(), before);
    }
}

// The other alphabet the other way round, and standard input for both.
TEST_F(AgainstRunTest, ProteinInfileAndOneStandardInputAreRefused) {
    Spit(at("in.fa"), Slurp(fs::path(TAVLO_TEST_DATA) / "protein.fa"));
    const std::string protein = Slurp(at("in.fa"));
    const std::size_t sites = Lines(protein)[1].size();
    // The row has the infile's length, so the site counts agree, and a row of only A reads as
    // nucleotides. The alphabet is then the one thing that differs.
    Spit(at("db.fa"), ">d1\n" + std::string(sites, 'A') + "\n");
    FormatOptions formats;
    formats.layout = MatrixLayout::Long;
    formats.against = at("db.fa");
    ProcessResult run = ProcessRun(at("in.fa"), at("out.phy"), at("p.dist"), {}, {}, formats);
    EXPECT_EQ(run.outcome.kind, StatusKind::DatabaseAlphabet);
    EXPECT_NE(OutcomeText(run, StatusForm::CommandLine)
                  .find("reads as nucleotides and the infile " + at("in.fa") + " as protein"),
              std::string::npos)
        << OutcomeText(run, StatusForm::CommandLine);
    formats.against = "-";
    run = ProcessRun("-", at("out.phy"), at("p.dist"), {}, {}, formats);
    EXPECT_EQ(run.outcome.kind, StatusKind::SameFile);
    // Only in.fa and db.fa remain, so neither refused run created OUT, the distances or the
    // statistics.
    EXPECT_EQ(Folder().size(), 2U);
}

}  // namespace
}  // namespace tavlo
