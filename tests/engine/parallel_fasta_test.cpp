/*
 * Runs the threaded FASTA reader and the one-thread reader over the same text and demands the same
 * outcome, names, rows and written alignment. OnOneThread sets the standard, OnThreads repeats the
 * work with settings small enough to split short inputs, and both end in Finish, which fills the
 * rows and output that ExpectSame compares. Fasta builds a regular alignment and Cases damages
 * copies of it at chosen places. Two more tests count or cut short the reads at offsets, to show
 * that threads took part and that a shrinking file is refused alike.
 */
#include "convert/parallel_fasta.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "convert/interleaved_writer.h"
#include "input/fasta_reader.h"
#include "input/input_source.h"
#include "memory_source.h"

namespace tavlo {
namespace {

constexpr ConversionMode kToPoint = ConversionMode::NormalToPoint;
constexpr ConversionMode kToNormal = ConversionMode::PointToNormal;

struct Read {
    ConversionOutcome outcome;
    std::vector<NamedTaxon> taxa;
    std::vector<std::string> rows;
    std::string output;
    // Counts the calls of the callback given to ParallelReadFasta. OnOneThread leaves it and
    // readError untouched, so ExpectSame compares neither.
    std::size_t told = 0;
    std::string readError;
};

// The rows, and the alignment written from them as the run writes it.
void Finish(Read& r, SiteMatrix& matrix, ConversionMode mode) {
    if (!r.outcome.ok) {
        return;
    }
    for (std::size_t t = 0; t < matrix.rows(); ++t) {
        r.rows.emplace_back(matrix.row(t), matrix.siteCount());
    }
    Refusal clash;
    if (MakeLabels(r.taxa, LabelWidth(r.taxa, true), matrix.labels, clash)) {
        TextWriter out;
        out.attachMemory(&r.output);
        WriteInterleaved(out, matrix, mode);
        std::string ignored;
        out.close(ignored);
    }
}

Read OnOneThread(const std::string& text, ConversionMode mode) {
    Read r;
    SiteMatrix matrix;
    LineReader in;
    in.openMemory(text);
    r.outcome = ReadFasta(in, mode, text.size(), matrix, r.taxa);
    Finish(r, matrix, mode);
    return r;
}

// On four threads, in small pieces so that every input splits into many.
Read OnThreads(const std::string& text, const RandomAccessInput& whole, ConversionMode mode) {
    Read r;
    SiteMatrix matrix;
    LineReader in;
    // The text goes in twice, as a stream through the reader and at offsets through `whole`. A
    // test may pass a `whole` that delivers less than the stream, to play a file that shrinks
    // while it is read.
    in.openSource(std::make_unique<TrickleSource>(text), text.size());
    ParallelConversionSettings settings;
    settings.threads = 4;
    // A default record takes at least 161 bytes (8 of name line, 150 sites, 3 line ends), so a
    // piece of 97 never holds a whole one, while chunks of at least 150 stay about one record
    // long.
    settings.pieceBytes = 97;
    settings.smallestRest = 0;
    settings.leastChunkBytes = 150;
    r.outcome = ParallelReadFasta(in, &whole, mode, text.size(), matrix, r.taxa, settings,
                                  r.readError, [&](std::size_t) { ++r.told; });
    Finish(r, matrix, mode);
    return r;
}

void ExpectSame(const Read& all, const Read& one) {
    EXPECT_EQ(all.outcome.ok, one.outcome.ok);
    EXPECT_EQ(all.outcome.line, one.outcome.line);
    EXPECT_EQ(all.outcome.problem, one.outcome.problem);
    EXPECT_EQ(all.outcome.siteCount, one.outcome.siteCount);
    // What the readers leave in taxa on a refusal may differ, so names are compared only after
    // success. The size assertions guard the indexing in the loops; a failed one leaves this
    // function, not the calling test.
    if (one.outcome.ok) {
        ASSERT_EQ(all.taxa.size(), one.taxa.size());
        for (std::size_t t = 0; t < one.taxa.size(); ++t) {
            EXPECT_EQ(all.taxa[t].name, one.taxa[t].name) << "taxon " << t;
            EXPECT_EQ(all.taxa[t].line, one.taxa[t].line) << "taxon " << t;
        }
    }
    ASSERT_EQ(all.rows.size(), one.rows.size());
    for (std::size_t t = 0; t < one.rows.size(); ++t) {
        EXPECT_TRUE(all.rows[t] == one.rows[t]) << "row " << t;
    }
    EXPECT_TRUE(all.output == one.output);
}

// `records` records of `sites` sites, `width` sites a line.
struct Shape {
    std::size_t records = 40;
    std::size_t sites = 150;
    std::size_t width = 60;
    const char* lineEnd = "\n";
    bool lastLineEnd = true;
    bool points = false;  // records after the first agree with it by dots
};

std::string Sequence(std::size_t record, std::size_t sites, bool points) {
    static constexpr char kBases[] = "ACGT-";
    std::string s;
    for (std::size_t i = 0; i < sites; ++i) {
        // Records count from 0 here. Record 0 repeats AG-CT, and those that are no multiple of 3
        // equal it, so in point form they are dots throughout. Record 3 gives (7i + 3i) % 5 = 0, a
        // row of A, and stays spelled out.
        const std::size_t h = (i * 7 + (record % 3 == 0 ? record * i : 0)) % 5;
        s += points && record > 0 && record % 3 != 0 ? '.' : kBases[h];
    }
    return s;
}

// With the default shape a record is four lines: the name, then 60, 60 and 30 sites. Zero sites
// leave the inner loop unentered, so the text is name lines alone.
std::string Fasta(const Shape& shape) {
    std::string text;
    for (std::size_t r = 0; r < shape.records; ++r) {
        text += ">Taxon" + std::to_string(r + 1) + (r % 4 == 1 ? " a description" : "");
        text += shape.lineEnd;
        const std::string s = Sequence(r, shape.sites, shape.points);
        for (std::size_t at = 0; at < s.size(); at += shape.width) {
            text += s.substr(at, shape.width) + shape.lineEnd;
        }
    }
    if (!shape.lastLineEnd) {
        text.resize(text.size() - std::strlen(shape.lineEnd));
    }
    return text;
}

// The start of the line that starts record `record` (from 1).
std::size_t RecordAt(const std::string& text, std::size_t record) {
    // The character after the number makes it match whole, so 3 is not taken for Taxon30. It is a
    // blank for records 2, 6, 10 and so on, which Fasta gives a description; the others are found
    // only where lines end in a plain \n.
    return text.find(">Taxon" + std::to_string(record) + (record % 4 == 2 ? " " : "\n"));
}

struct Case {
    const char* name;
    std::string text;
    // The verdict expected of the one-thread reader, without which two readers wrong in the same
    // way would pass.
    bool refused;
    ConversionMode mode = kToPoint;
};

std::vector<Case> Cases() {
    const std::string base = Fasta(Shape{});
    Shape oneLine;
    oneLine.width = 1000;
    Shape crlf;
    crlf.lineEnd = "\r\n";
    Shape open;
    open.lastLineEnd = false;
    Shape points;
    points.points = true;
    Shape noSites;
    noSites.sites = 0;
    Shape two;
    two.records = 2;
    Shape one;
    one.records = 1;
    Shape classicMac;
    classicMac.lineEnd = "\r";

    std::string empties = base;
    // Later places first, so that the earlier ones keep their places.
    empties.insert(RecordAt(empties, 33), "\n\n");
    empties.insert(LineAt(empties, 40), "   \n\t\n");
    empties.insert(RecordAt(empties, 2), "\n");
    std::string blanks = base;
    for (const std::size_t line : {111, 60, 23}) {
        blanks.insert(LineAt(blanks, line) + 10, " \t ");
        blanks.insert(LineAt(blanks, line), "  ");
    }
    std::string loneCr = base;
    loneCr.insert(LineAt(loneCr, 100) + 5, "\r");
    std::string loneCrBad = base;
    loneCrBad.insert(LineAt(loneCrBad, 140) + 8, "*");
    // The '*' goes in before this carriage return, so its line is looked up in text that is still
    // regular. The comparison then covers the line number of a refusal that follows a stray
    // carriage return.
    loneCrBad.insert(LineAt(loneCrBad, 100) + 5, "\r");
    std::string ctrlZ = base;
    ctrlZ.insert(LineAt(ctrlZ, 90) + 7, "\x1a");
    std::string shortLate = base;
    shortLate.erase(LineAt(shortLate, 150) + 3, 1);
    std::string longLate = base;
    longLate.insert(LineAt(longLate, 150) + 3, "A");
    std::string lastShort = base;
    lastShort.resize(lastShort.size() - 5);
    lastShort += "\n";
    std::string badLate = base;
    badLate.insert(LineAt(badLate, 140) + 8, "*");
    std::string noName = base;
    noName.replace(RecordAt(noName, 29), 8, ">  ");
    std::string onlyMark = base;
    onlyMark.replace(RecordAt(onlyMark, 9), 7, ">");
    std::string markInside = base;
    markInside.insert(LineAt(markInside, 70), "  >");
    // Takes out the site that the insertion pushed along, so '>' stands in its place and the
    // record keeps its length.
    markInside.erase(LineAt(markInside, 70) + 3, 1);
    std::string shortSecond = base;
    shortSecond.erase(RecordAt(shortSecond, 3) - 2, 1);
    std::string cutInRecord = base.substr(0, RecordAt(base, 37) + 40);
    return {
        {"regular", base, false},
        {"one line a record", Fasta(oneLine), false},
        {"CR LF line ends", Fasta(crlf), false},
        {"no line end at the end", Fasta(open), false},
        {"empty lines", empties, false},
        {"blanks in sequence lines", blanks, false},
        {"'>' inside a sequence line", markInside, false},
        {"point form restored", Fasta(points), false, kToNormal},
        {"point form kept", Fasta(points), false, kToPoint},
        {"records without sites", Fasta(noSites), false},
        {"two records", Fasta(two), false},
        {"one record", Fasta(one), false},
        {"classic Mac line ends", Fasta(classicMac), false},
        {"lone carriage return late", loneCr, false},
        {"lone carriage return, then a refusal", loneCrBad, true},
        {"Ctrl-Z late", ctrlZ, true},
        {"record short late", shortLate, true},
        {"record long late", longLate, true},
        {"last record short", lastShort, true},
        {"bad character late", badLate, true},
        {"name missing", noName, true},
        {"'>' alone", onlyMark, true},
        {"second record short", shortSecond, true},
        {"cut inside a record", cutInRecord, true},
    };
}

TEST(ParallelFastaTest, GivesTheOneThreadMatrixNamesAndRefusals) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const Read one = OnOneThread(c.text, c.mode);
        const MemoryAtOffsets whole(c.text);
        const Read all = OnThreads(c.text, whole, c.mode);
        EXPECT_EQ(one.outcome.ok, !c.refused) << one.outcome.line << ": " << one.outcome.problem;
        ExpectSame(all, one);
    }
}

TEST(ParallelFastaTest, RegularInputIsReadInChunksOnThreads) {
    const std::string text = Fasta(Shape{});
    const CutShortAtOffsets whole(text, text);
    const Read all = OnThreads(text, whole, kToNormal);
    ASSERT_TRUE(all.outcome.ok) << all.outcome.problem;
    EXPECT_EQ(all.taxa.size(), 40U);
    // A read for every piece, one past the end, and one for every chunk
    // (here about a record each); one thread would read the rest in one go.
    const std::size_t rest = text.size() - RecordAt(text, 2);
    // The default text has 6611 bytes, 6450 of them from record 2 on: 67 pieces of 97 bytes, one
    // read past the end, and 30 for the 39 records left, so at least 98 reads.
    EXPECT_GE(whole.reads.load(), (rest + 96) / 97 + 1 + 30);
    EXPECT_GE(all.told, 1U);
}

TEST(ParallelFastaTest, FileCutShortWhileReadIsRefusedAsOnOneThread) {
    const std::string full = Fasta(Shape{});
    const std::string cut = full.substr(0, RecordAt(full, 35) + 50);
    const Read one = OnOneThread(cut, kToPoint);
    // The shortened text ends 41 sites into record 35, and must be refused by itself for the
    // comparison to mean anything.
    ASSERT_FALSE(one.outcome.ok);
    // The first reading of the rest: a read for every piece, and one past
    // its end.
    const std::size_t rest = full.size() - RecordAt(full, 2);
    const std::size_t firstReading = (rest + 96) / 97 + 1;
    struct When {
        const char* name;
        std::size_t cutAfter;
        bool failing;
    };
    for (const When& when : {When{"before the threads read", 0, false},
                             When{"while chunks are read", firstReading, false},
                             When{"reads fail where it was cut", firstReading, true}}) {
        SCOPED_TRACE(when.name);
        CutShortAtOffsets whole(full, cut);
        // 0 shortens the file from the start, while firstReading, 68 here, lets the first pass see
        // it whole, so that the loss shows only when chunks are read.
        whole.cutAfter = when.cutAfter;
        whole.failing = when.failing;
        const Read all = OnThreads(full, whole, kToPoint);
        ExpectSame(all, one);
        // A failed read is told apart from the refusal: the outcome still equals that of the short
        // text, and the system's error text comes beside it.
        EXPECT_EQ(all.readError, when.failing ? "Input/output error" : "");
    }
}

}  // namespace
}  // namespace tavlo
