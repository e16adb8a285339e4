/*
 * Holds the reading of FASTA into a difference set to the results of the dense reader, which is
 * the yardstick for the outcome, the refusal's line and message, the names and the cells. The
 * first tests build a text in memory, vary or damage it at chosen places, read it densely once and
 * then sparsely in ways that differ in threads and in how the bytes arrive. Two more tests look at
 * reads by offset, one with a source that changes underway and one that counts them. The fixture
 * at the end compares the two readings of a real temporary file, where labels and the cutting of
 * names count too.
 */
#include "sparse/difference_reading.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "alignment_input.h"
#include "base/text_writer.h"
#include "input/fasta_reader.h"
#include "memory_source.h"

namespace tavlo {
namespace {

namespace fs = std::filesystem;

// What the dense reader gives: the outcome, names and every row.
struct Dense {
    ConversionOutcome outcome;
    std::vector<NamedTaxon> taxa;
    std::vector<std::string> rows;
};

// Rows are copied out while the local matrix is still alive. After a refusal they stay empty, so
// outcome.ok has to be looked at before they are used.
Dense ReadDense(const std::string& text) {
    Dense d;
    SiteMatrix matrix;
    LineReader in;
    in.openMemory(text);
    d.outcome = ReadFasta(in, ConversionMode::PointToNormal, text.size(), matrix, d.taxa);
    if (d.outcome.ok) {
        for (std::size_t t = 0; t < matrix.rows(); ++t) {
            d.rows.emplace_back(matrix.row(t), matrix.siteCount());
        }
    }
    return d;
}

struct Sparse {
    ConversionOutcome outcome;
    std::vector<NamedTaxon> taxa;
    // Has to stay null when the input is refused, which ExpectSame checks.
    std::unique_ptr<DifferenceSet> set;
    std::string readError;
};

// The ways the records reach the set: one thread; the batches beside a
// reader that gets a few bytes a read of an input of unknown size, as from a
// pipe or gzip; chunks on threads, in small pieces so that every input
// splits into many.
enum class Way { OneThread, BesideTheReader, InChunks };

Sparse ReadSparse(const std::string& text, Way way) {
    Sparse s;
    LineReader in;
    ParallelConversionSettings settings;
    settings.threads = way == Way::OneThread ? 1 : 4;
    // A default record takes at least 161 bytes, 8 for its name line and 153 for its sites with
    // their line ends, so each one spans two or more pieces and is longer than the least chunk.
    settings.pieceBytes = 97;
    settings.smallestRest = 0;
    settings.leastChunkBytes = 150;
    // Only the chunked way hands this over; the other two pass null and leave the LineReader as
    // the one source of bytes.
    const MemoryAtOffsets whole(text);
    if (way == Way::OneThread) {
        in.openMemory(text);
    } else {
        in.openSource(std::make_unique<TrickleSource>(text),
                      way == Way::InChunks ? text.size() : 0);
    }
    s.outcome = ReadFastaDifferences(in, way == Way::InChunks ? &whole : nullptr, s.set, s.taxa,
                                     settings, s.readError);
    return s;
}

// The dense result decides which checks apply. After a refusal only the outcome and the null set
// are compared, so names gathered before the problem may differ. An ASSERT that fails here leaves
// this function but not the calling test, which goes on with the next way.
void ExpectSame(const Sparse& s, const Dense& d) {
    EXPECT_EQ(s.outcome.ok, d.outcome.ok);
    EXPECT_EQ(s.outcome.line, d.outcome.line);
    EXPECT_EQ(s.outcome.problem, d.outcome.problem);
    EXPECT_EQ(s.outcome.siteCount, d.outcome.siteCount);
    if (!d.outcome.ok) {
        EXPECT_EQ(s.set, nullptr);
        return;
    }
    ASSERT_EQ(s.taxa.size(), d.taxa.size());
    for (std::size_t t = 0; t < d.taxa.size(); ++t) {
        EXPECT_EQ(s.taxa[t].name, d.taxa[t].name) << "taxon " << t;
        EXPECT_EQ(s.taxa[t].line, d.taxa[t].line) << "taxon " << t;
    }
    ASSERT_NE(s.set, nullptr);
    ASSERT_EQ(s.set->taxa(), d.rows.size());
    // The first record is the reference, so its own list of differences has to be empty.
    EXPECT_EQ(s.set->reference(), d.rows.front());
    EXPECT_TRUE(s.set->of(0).empty());
    for (std::size_t t = 0; t < d.rows.size(); ++t) {
        std::string cells;
        s.set->appendCells(t, cells);
        ASSERT_EQ(cells, d.rows[t]) << "taxon " << t;
    }
}

// `records` records of `sites` sites, `width` sites a line, each a copy of
// the first with a few substitutions, and some with runs of N or gaps.
struct Shape {
    std::size_t records = 600;
    // With the default width this gives lines of 60, 60 and 30 sites, so a record takes four lines
    // with its name and 600 records take 2400.
    std::size_t sites = 150;
    std::size_t width = 60;
    const char* lineEnd = "\n";
    bool lastLineEnd = true;
    bool dots = false;   // records agree with the first by dots
    bool lower = false;  // some records in lower case
};

// The cells follow from the shape and the record number alone, so a failure can be repeated.
// Counting sites from 0, record 5 of the default shape has one substitution at 35 (185 % 150), N
// from 65 to 101 and no gaps.
std::string Sequence(const Shape& shape, std::size_t record) {
    std::string s;
    for (std::size_t i = 0; i < shape.sites; ++i) {
        s += "ACGT"[(i * i * 7 + i / 3) % 4];
    }
    // Every other record is derived from this one. Leaving early without sites also avoids the
    // remainders by s.size() below, which would divide by zero.
    if (record == 0 || shape.sites == 0) {
        return s;
    }
    const std::string first = s;
    for (std::size_t k = 0; k < record % 4; ++k) {
        char& c = s[(record * 37 + k * 101) % s.size()];
        // A becomes G and anything else becomes A, so the cell always changes.
        c = c == 'A' ? 'G' : 'A';
    }
    if (record % 5 == 0) {
        // The run starts in the first half and is at most a quarter long, so it ends before the
        // last fifth, where the gaps go. Half the size must not be zero here, so a shape needs
        // either no sites or at least two.
        s.replace((record * 13) % (s.size() / 2), s.size() / 4, s.size() / 4, 'N');
    }
    if (record % 7 == 0) {
        s.replace(s.size() - s.size() / 5, s.size() / 5, s.size() / 5, '-');
    }
    if (shape.lower && record % 3 == 0) {
        for (char& c : s) {
            // Setting this bit lowers the letters and leaves '-' alone, since 0x2D already has it.
            c = static_cast<char>(c | 0x20);
        }
    }
    if (shape.dots) {
        // Dots come last and only where the finished cell still equals the first record's, so
        // expanding them gives the same cells back. Every third site keeps its letter, which mixes
        // both in one line.
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] == first[i] && i % 3 != 0) {
                s[i] = '.';
            }
        }
    }
    return s;
}

// Names count from 1 while r counts from 0, so the records with a description are Taxon2, Taxon6,
// Taxon10 and so on. Without sites only the name lines are written.
std::string Fasta(const Shape& shape) {
    std::string text;
    for (std::size_t r = 0; r < shape.records; ++r) {
        text += ">Taxon" + std::to_string(r + 1) + (r % 4 == 1 ? " a description" : "");
        text += shape.lineEnd;
        const std::string s = Sequence(shape, r);
        for (std::size_t at = 0; at < s.size(); at += shape.width) {
            text += s.substr(at, shape.width) + shape.lineEnd;
        }
    }
    if (!shape.lastLineEnd) {
        // Takes off as many bytes as the line end has, two for CR LF.
        text.resize(text.size() - std::strlen(shape.lineEnd));
    }
    return text;
}

// The start of the line that starts record `record` (from 1).
std::size_t RecordAt(const std::string& text, std::size_t record) {
    // The character after the number keeps record 33 from matching Taxon333. It is a space where
    // Fasta adds a description; for the other records the text must have plain \n line ends.
    return text.find(">Taxon" + std::to_string(record) + (record % 4 == 2 ? " " : "\n"));
}

struct Case {
    const char* name;
    std::string text;
};

const Way kWays[] = {Way::OneThread, Way::BesideTheReader, Way::InChunks};

TEST(FastaDifferences, EveryRecordAndNameIsTheDenseReaders) {
    const std::string base = Fasta(Shape{});
    Shape oneLine;
    oneLine.width = 1000;
    Shape crlf;
    crlf.lineEnd = "\r\n";
    Shape open;
    open.lastLineEnd = false;
    Shape dots;
    dots.dots = true;
    Shape lower;
    lower.lower = true;
    Shape classicMac;
    classicMac.lineEnd = "\r";
    Shape noSites;
    noSites.sites = 0;
    Shape one;
    one.records = 1;
    Shape few;
    few.records = 3;
    std::string empties = base;
    // Later places first, so that the earlier ones keep their places.
    empties.insert(RecordAt(empties, 333), "\n\n");
    empties.insert(LineAt(empties, 40), "   \n\t\n");
    empties.insert(RecordAt(empties, 2), "\n");
    std::string blanks = base;
    // Descending for the same reason as above. Within a line the later place also goes first,
    // since blanks put at its start would shift it.
    for (const std::size_t line : {1111, 60, 23}) {
        blanks.insert(LineAt(blanks, line) + 10, " \t ");
        blanks.insert(LineAt(blanks, line), "  ");
    }
    std::string loneCr = base;
    // Some 250 ordinary records come before the lone carriage return.
    loneCr.insert(LineAt(loneCr, 1000) + 5, "\r");
    const std::vector<Case> cases = {
        {"regular", base},
        {"one line a record", Fasta(oneLine)},
        {"CR LF line ends", Fasta(crlf)},
        {"no line end at the end", Fasta(open)},
        {"blank lines", empties},
        {"blanks in sequence lines", blanks},
        {"dots take the first record's sites", Fasta(dots)},
        {"lower case", Fasta(lower)},
        {"classic Mac line ends", Fasta(classicMac)},
        {"lone carriage return late", loneCr},
        {"records without sites", Fasta(noSites)},
        {"one record", Fasta(one)},
        {"three records", Fasta(few)},
    };
    for (const Case& c : cases) {
        const Dense dense = ReadDense(c.text);
        // Without this check, two equal refusals would pass as agreement.
        ASSERT_TRUE(dense.outcome.ok) << c.name << ": " << dense.outcome.problem;
        for (const Way way : kWays) {
            SCOPED_TRACE(std::string(c.name) + ", way " + std::to_string(static_cast<int>(way)));
            ExpectSame(ReadSparse(c.text, way), dense);
        }
    }
}

TEST(FastaDifferences, RefusalsAreTheDenseReaders) {
    const std::string base = Fasta(Shape{});
    std::string ctrlZ = base;
    ctrlZ.insert(LineAt(ctrlZ, 900) + 7, "\x1a");
    std::string shortLate = base;
    shortLate.erase(LineAt(shortLate, 1500) + 3, 1);
    std::string longLate = base;
    longLate.insert(LineAt(longLate, 1500) + 3, "A");
    std::string lastShort = base;
    // Five bytes are the line end and four sites. With the line end put back, the last record has
    // 146 of its 150 sites.
    lastShort.resize(lastShort.size() - 5);
    lastShort += "\n";
    std::string badLate = base;
    badLate.insert(LineAt(badLate, 1400) + 8, "*");
    std::string loneCrBad = badLate;
    // Goes in at an earlier line than the '*', so the line number of the refusal shows whether
    // both readers count the carriage return alike.
    loneCrBad.insert(LineAt(loneCrBad, 1000) + 5, "\r");
    std::string noName = base;
    // Nine bytes are exactly >Taxon291, and the seven replaced below are >Taxon9. Neither record
    // has a description, which would be left behind as a name.
    noName.replace(RecordAt(noName, 291), 9, ">  ");
    std::string onlyMark = base;
    onlyMark.replace(RecordAt(onlyMark, 9), 7, ">");
    std::string shortSecond = base;
    // The byte just before the third record is a line end and the one before that is the last site
    // of the second, which is left with 149.
    shortSecond.erase(RecordAt(shortSecond, 3) - 2, 1);
    // The text cut inside record 370 keeps that record's 24-byte name line and 16 of its sites.
    const std::vector<Case> cases = {
        {"Ctrl-Z late", ctrlZ},
        {"record short late", shortLate},
        {"record long late", longLate},
        {"last record short", lastShort},
        {"no site character late", badLate},
        {"lone carriage return, then a refusal", loneCrBad},
        {"name missing", noName},
        {"'>' alone", onlyMark},
        {"second record short", shortSecond},
        {"cut inside a record", base.substr(0, RecordAt(base, 370) + 40)},
        {"sites before the first record", "ACGT\n" + base},
        {"empty input", ""},
        {"only blank lines", "\n  \n\t\n"},
        {"bad character in the first record", ">a\nAC,T\n>b\nACGT\n"},
    };
    for (const Case& c : cases) {
        const Dense dense = ReadDense(c.text);
        ASSERT_FALSE(dense.outcome.ok) << c.name;
        for (const Way way : kWays) {
            SCOPED_TRACE(std::string(c.name) + ", way " + std::to_string(static_cast<int>(way)));
            ExpectSame(ReadSparse(c.text, way), dense);
        }
    }
}

TEST(FastaDifferences, FileCutShortWhileReadIsRefusedAsDense) {
    const std::string full = Fasta(Shape{});
    // Record 350 keeps its 24-byte name line and 26 of its 150 sites, which is why the dense
    // reader has to refuse the cut text.
    const std::string cut = full.substr(0, RecordAt(full, 350) + 50);
    const Dense dense = ReadDense(cut);
    ASSERT_FALSE(dense.outcome.ok);
    // The reads it takes to go once over everything after the first record: one for each piece,
    // rounded up, and one past the end. The default text has 99631 such bytes, which gives 1028 +
    // 1 = 1029.
    const std::size_t firstReading = (full.size() - RecordAt(full, 2) + 96) / 97 + 1;
    for (const bool failing : {false, true}) {
        // A new object for each round, so that reads counted in the first do not bring the change
        // forward in the second.
        CutShortAtOffsets whole(full, cut);
        whole.cutAfter = firstReading;
        whole.failing = failing;
        Sparse s;
        LineReader in;
        in.openSource(std::make_unique<TrickleSource>(full), full.size());
        ParallelConversionSettings settings;
        settings.threads = 4;
        settings.pieceBytes = 97;
        settings.smallestRest = 0;
        settings.leastChunkBytes = 150;
        s.outcome = ReadFastaDifferences(in, &whole, s.set, s.taxa, settings, s.readError);
        ExpectSame(s, dense);
        // Both rounds end in the same refusal, and readError alone tells a failed read from a
        // shortened file. The text is the usual system message for EIO.
        EXPECT_EQ(s.readError, failing ? "Input/output error" : "");
    }
}

TEST(FastaDifferences, RegularInputIsReadInChunksOnThreads) {
    const std::string text = Fasta(Shape{});
    // Both texts are the same, so nothing is cut and the object serves to count the reads.
    const CutShortAtOffsets whole(text, text);
    LineReader in;
    in.openSource(std::make_unique<TrickleSource>(text), text.size());
    ParallelConversionSettings settings;
    settings.threads = 4;
    settings.pieceBytes = 97;
    settings.smallestRest = 0;
    settings.leastChunkBytes = 150;
    Sparse s;
    s.outcome = ReadFastaDifferences(in, &whole, s.set, s.taxa, settings, s.readError);
    ExpectSame(s, ReadDense(text));
    // A read for every piece, one past the end, and one for every chunk;
    // one thread would read the rest in one go.
    const std::size_t rest = text.size() - RecordAt(text, 2);
    // With 99631 bytes in rest this asks for at least 1028 + 1 + 150 = 1179 reads.
    EXPECT_GE(whole.reads.load(), (rest + 96) / 97 + 1 + 150);
}

// A run's input as a file, opened as the run opens it.
class DifferencesFromFile : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at once from writing over each other's
        // file.
        path_ = fs::temp_directory_path() / ("tavlo_differences_" + std::to_string(::getpid()));
    }
    void TearDown() override { fs::remove(path_); }

    // The dense reading's outcome and matrix, and the differences' with
    // their names.
    struct Both {
        ConversionOutcome dense;
        SiteMatrix matrix;
        ConversionOutcome sparse;
        std::unique_ptr<DifferenceSet> set;
        SiteMatrix names;
        bool fasta = false;
    };
    // Writes the file anew and opens it once for each reading, so neither depends on how far the
    // other got. The dense side runs a whole conversion for the matrix it fills; the text it
    // writes is dropped.
    Both Read(const std::string& text, bool fullNames) {
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before the first open. Binary mode keeps the line ends as given.
        std::ofstream(path_, std::ios::binary) << text;
        FormatOptions formats;
        formats.fullNames = fullNames;
        Both b;
        std::string error;
        AlignmentInput dense;
        EXPECT_TRUE(dense.open(path_.string(), formats, error)) << error;
        // Both strings are declared before the writers that point at them, so they are destroyed
        // after them.
        std::string written;
        std::string count;
        TextWriter out;
        out.attachMemory(&written);
        TextWriter matrixFile;
        matrixFile.attachMemory(&count);
        b.dense = dense.convert(out, matrixFile, ConversionMode::PointToNormal, b.matrix);
        AlignmentInput sparse;
        EXPECT_TRUE(sparse.open(path_.string(), formats, error)) << error;
        b.fasta = sparse.fasta();
        b.sparse = sparse.readDifferences(b.set, b.names);
        out.close(error);
        matrixFile.close(error);
        return b;
    }

    fs::path path_;
};

TEST_F(DifferencesFromFile, LabelsNamesAndCountsAreTheDenseMatrixs) {
    // The first name is long so that fullNames can matter, and the dot in b stands for the first
    // record's A, so that row has to read AC-T.
    const std::string text = ">a_long_name_of_many_letters one\nACGT\n>b\n.C-T\n>c two\nNNGA\n";
    for (const bool fullNames : {false, true}) {
        Both b = Read(text, fullNames);
        ASSERT_TRUE(b.dense.ok && b.sparse.ok) << b.sparse.problem;
        ASSERT_TRUE(b.fasta);
        EXPECT_EQ(b.names.labels, b.matrix.labels);
        EXPECT_EQ(b.names.names, b.matrix.names);
        EXPECT_EQ(b.names.rows(), b.matrix.rows());
        EXPECT_EQ(b.names.siteCount(), b.matrix.siteCount());
        EXPECT_EQ(b.sparse.siteCount, b.dense.siteCount);
        ASSERT_NE(b.set, nullptr);
        for (std::size_t t = 0; t < b.matrix.rows(); ++t) {
            std::string cells;
            b.set->appendCells(t, cells);
            EXPECT_EQ(cells, std::string(b.matrix.row(t), b.matrix.siteCount()));
        }
    }
}

TEST_F(DifferencesFromFile, RefusesAsTheDenseReadingDoes) {
    struct Refused {
        const char* name;
        std::string text;
    };
    // The names in the first text differ only in their eleventh character, and Read is called with
    // fullNames false so that they are cut. In the second text b has three sites against four.
    for (const Refused& c : {
             Refused{"names that clash when cut", ">name_of_11a\nACGT\n>name_of_11b\nACGT\n"},
             Refused{"a record of other sites", ">a\nACGT\n>b\nACG\n"},
         }) {
        SCOPED_TRACE(c.name);
        const Both b = Read(c.text, false);
        ASSERT_FALSE(b.dense.ok);
        EXPECT_FALSE(b.sparse.ok);
        EXPECT_EQ(b.sparse.line, b.dense.line);
        EXPECT_EQ(b.sparse.problem, b.dense.problem);
        EXPECT_EQ(b.set, nullptr);
    }
}

TEST_F(DifferencesFromFile, PhylipIsLeftToTheDenseReading) {
    const Both b = Read("2 4\na         ACGT\nb         AC-T\n", false);
    ASSERT_TRUE(b.dense.ok);
    EXPECT_FALSE(b.fasta);
    EXPECT_FALSE(b.sparse.ok);
    EXPECT_EQ(b.sparse.line, 0U);
    EXPECT_EQ(b.set, nullptr);
}

}  // namespace
}  // namespace tavlo
