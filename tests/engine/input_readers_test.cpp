/*
 * Checks that sequence input gives the expected names, rows and refusals whether it comes as plain
 * text or gzip, with its size known or not. The inputs are built in memory: Alignment generates
 * FASTA text, Gzip compresses it, and Drain reads a source to its end and then takes its error.
 * ReadText runs the dense FASTA reader, whose result is the reference for the sparse reader and,
 * with the size given, for rows that grow one by one. The last two tests cover fitting names into
 * a fixed width, where names that become equal must be refused.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "alignment_input.h"
#include "input/fasta_reader.h"
#include "input/gzip_source.h"
#include "input/input_source.h"
#include "input/relaxed_phylip.h"
#include "memory_source.h"
#include "sparse/difference_reading.h"

namespace tavlo {
namespace {

// gzip data as the gzip program writes it.
std::string Gzip(const std::string& text) {
    // Zeroed allocator fields make zlib use its own allocation functions.
    z_stream z{};
    // Adding 16 to the window bits asks zlib for a gzip header and trailer instead of its own
    // wrapper.
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound needs the initialised stream, since the bound depends on its settings. The
    // buffer must hold the whole result, because deflate is called only once.
    std::string out(deflateBound(&z, text.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // Z_STREAM_END means that all input was consumed and the trailer written. Were the buffer too
    // small, deflate would return Z_OK and the data would be cut short.
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Everything a source gives, read in small pieces; `error` takes its reason.
std::string Drain(InputSource& source, std::string& error) {
    std::string text;
    char piece[1000];
    // A read of 0 bytes ends the loop on failure as well as at the end of the data, so only the
    // error, asked for afterwards, tells the two apart.
    for (std::size_t got = 0; (got = source.read(piece, sizeof piece)) > 0;) {
        text.append(piece, got);
    }
    error = source.error();
    return text;
}

// Site s of taxon t is letter s * (7 + t) % 5 of "ACGT-", so site 1 of taxon 0 is 7 % 5 = 2, a
// 'G'. Rows repeat every five taxa, and taxon 3 is all 'A'. Lines hold 60 sites; when `sites` is a
// multiple of 60 the final line end adds an empty line, which the readers must skip.
std::string Alignment(std::size_t taxa, std::size_t sites) {
    std::string text;
    for (std::size_t t = 0; t < taxa; ++t) {
        text += ">taxon" + std::to_string(t) + "\n";
        for (std::size_t s = 0; s < sites; ++s) {
            text.push_back("ACGT-"[(s * 7 + t * s) % 5]);
            if (s % 60 == 59) {
                text.push_back('\n');
            }
        }
        text.push_back('\n');
    }
    return text;
}

// The gzip libraries that this build has, so that a test can run the same cases through each.
std::vector<GzipLibrary> Libraries() {
    std::vector<GzipLibrary> libraries;
    for (const GzipLibrary l : {GzipLibrary::Zlib, GzipLibrary::Isal}) {
        if (HasGzipLibrary(l)) {
            libraries.push_back(l);
        }
    }
    return libraries;
}

TEST(GzipSource, EveryLibraryInflatesMembersAndRefusesDamage) {
    const std::string text = Alignment(50, 3000);
    const std::string one = Gzip(text);
    std::string damaged = one;
    // The trailer is a four-byte CRC followed by a four-byte length, so size() - 6 is the third
    // CRC byte. The compressed data and the length stay intact, leaving only the checksum to
    // reveal the damage.
    damaged[damaged.size() - 6] ^= 0x55;  // the CRC of the trailer
    struct Case {
        const char* name;
        std::string gzip;
        std::string text;  // expected, when no error is
        const char* error;
    };
    // An empty `error` means that the whole text must come out; otherwise `error` is a fragment of
    // the expected message, and the bytes given before the failure are not compared. Members may
    // follow one another directly, and zeros may follow the last one, but nothing else may come
    // after the zeros, not even a valid member.
    const std::vector<Case> cases = {
        {"one member", one, text, ""},
        {"two members", one + Gzip("tail\n"), text + "tail\n", ""},
        {"empty member", Gzip(""), "", ""},
        {"cut short", one.substr(0, one.size() / 2), "", "ends early"},
        {"trailer cut", one.substr(0, one.size() - 3), "", "ends early"},
        {"damaged CRC", damaged, "", "damaged"},
        {"trailing garbage", one + "not gzip data at all", "", "damaged"},
        {"zero padding", one + std::string(512, '\0'), text, ""},
        // Past the inflaters' chunk of compressed input.
        {"long zero padding", one + Gzip("tail\n") + std::string(300000, '\0'), text + "tail\n",
         ""},
        {"data after zero padding", one + std::string(300000, '\0') + "x", "", "after the zero"},
        {"member after zero padding", one + std::string(10, '\0') + Gzip("tail\n"), "",
         "after the zero"},
    };
    // With no library the loop below would check nothing and still pass.
    ASSERT_FALSE(Libraries().empty());
    for (const GzipLibrary library : Libraries()) {
        for (const Case& c : cases) {
            std::string error;
            const std::string got = Drain(*InflatingWith(library, MemorySource(c.gzip)), error);
            const std::string label =
                std::string(c.name) + (library == GzipLibrary::Isal ? " (ISA-L)" : " (zlib)");
            if (*c.error == '\0') {
                EXPECT_EQ(error, "") << label;
                EXPECT_EQ(got, c.text) << label;
            } else {
                EXPECT_NE(error.find(c.error), std::string::npos) << label << ": " << error;
            }
        }
    }
}

TEST(GzipSource, ReadAheadGivesTheSameBytesAndError) {
    const std::string text = Alignment(200, 3000);
    std::string error;
    EXPECT_EQ(Drain(*Inflating(MemorySource(Gzip(text))), error), text);
    EXPECT_EQ(error, "");
    const std::string gzip = Gzip(text);
    // Cutting 100 bytes removes the eight-byte trailer and the end of the compressed data, so the
    // error has to come after much of the text was already delivered.
    Drain(*Inflating(MemorySource(gzip.substr(0, gzip.size() - 100))), error);
    EXPECT_NE(error.find("ends early"), std::string::npos) << error;
}

struct FastaRead {
    ConversionOutcome outcome;
    SiteMatrix matrix;
    std::vector<NamedTaxon> taxa;
    // The length comes from siteCount(), not from a terminator, so a record without sites gives an
    // empty string.
    [[nodiscard]] std::string row(std::size_t r) const {
        return {matrix.row(r), matrix.siteCount()};
    }
};

// `likely` is the input's size, or 0 when it is not known.
FastaRead ReadText(const std::string& text, ConversionMode mode, std::size_t likely) {
    FastaRead r;
    LineReader in;
    in.openMemory(text);
    r.outcome = ReadFasta(in, mode, likely, r.matrix, r.taxa);
    return r;
}

TEST(FastaDifferences, GzipInputGivesTheDenseRows) {
    std::string text = Alignment(700, 300);
    // A dot stands for the first record's character at that site, so this record must come out
    // equal to the first row, through the sparse reader too.
    text += ">last\n" + std::string(300, '.') + "\n";
    const FastaRead dense = ReadText(text, ConversionMode::PointToNormal, 0);
    ASSERT_TRUE(dense.outcome.ok);
    for (const unsigned threads : {1U, 4U}) {
        LineReader in;
        in.openSource(Inflating(MemorySource(Gzip(text))), 0);
        ParallelConversionSettings settings;
        settings.threads = threads;
        std::unique_ptr<DifferenceSet> set;
        std::vector<NamedTaxon> taxa;
        std::string readError;
        const ConversionOutcome outcome =
            ReadFastaDifferences(in, nullptr, set, taxa, settings, readError);
        ASSERT_TRUE(outcome.ok) << outcome.problem;
        // The loop below indexes the dense rows and names by the set's taxa, so the counts must
        // agree first.
        ASSERT_EQ(set->taxa(), dense.matrix.rows());
        for (std::size_t t = 0; t < set->taxa(); ++t) {
            // appendCells adds to the string it is given, so each taxon starts with an empty one.
            std::string cells;
            set->appendCells(t, cells);
            ASSERT_EQ(cells, dense.row(t)) << t;
            ASSERT_EQ(taxa[t].name, dense.taxa[t].name) << t;
        }
    }
}

TEST(FastaReader, RecordsOnOneLineOrManyFillTheSameRows) {
    struct Case {
        const char* name;
        std::string text;
        ConversionMode mode;
        std::vector<std::string> names;
        std::vector<std::string> rows;
    };
    // A name runs from the first nonblank after '>' to the next blank, so ">  b\tdesc" gives "b".
    // Blanks and empty lines among the sites are dropped: "AC GT" and "AC" join to "ACGTAC".
    const std::vector<Case> cases = {
        {"one line each",
         ">a x\nACGT\n>b\nAC-T\n",
         ConversionMode::PointToNormal,
         {"a", "b"},
         {"ACGT", "AC-T"}},
        {"many lines, blanks, CR LF",
         "\n>a\r\nAC GT\r\n\r\nAC\r\n>  b\tdesc\r\nAC\r\nG\tTAC\r\n",
         ConversionMode::PointToNormal,
         {"a", "b"},
         {"ACGTAC", "ACGTAC"}},
        {"dots restored",
         ">a\nACGT\n>b\n..-.\n",
         ConversionMode::PointToNormal,
         {"a", "b"},
         {"ACGT", "AC-T"}},
        {"dots kept for the point form",
         ">a\nACGT\n>b\n..-.\n",
         ConversionMode::NormalToPoint,
         {"a", "b"},
         {"ACGT", "..-."}},
        {"one record", ">only\nACGT\n", ConversionMode::PointToNormal, {"only"}, {"ACGT"}},
        {"no sites", ">a\n>b\n", ConversionMode::PointToNormal, {"a", "b"}, {"", ""}},
        {"classic Mac line ends",
         ">a desc\rAC\rGT\r\r>b\rACGT\r",
         ConversionMode::PointToNormal,
         {"a", "b"},
         {"ACGT", "ACGT"}},
    };
    for (const Case& c : cases) {
        // With the input's size known, and without (gzip, standard input):
        // the rows grow one by one then.
        for (const std::size_t likely : {c.text.size(), std::size_t{0}}) {
            const FastaRead r = ReadText(c.text, c.mode, likely);
            ASSERT_TRUE(r.outcome.ok) << c.name << ": " << r.outcome.problem;
            // A wrong row count stops the test here, before the loop indexes rows that may not
            // exist.
            ASSERT_EQ(r.matrix.rows(), c.rows.size()) << c.name;
            for (std::size_t t = 0; t < c.rows.size(); ++t) {
                EXPECT_EQ(r.taxa[t].name, c.names[t]) << c.name;
                EXPECT_EQ(r.row(t), c.rows[t]) << c.name;
            }
        }
    }
}

TEST(FastaReader, ManyRecordsWithoutKnownSizeKeepEveryRow) {
    const std::string text = Alignment(300, 500);
    const FastaRead known = ReadText(text, ConversionMode::PointToNormal, text.size());
    const FastaRead grown = ReadText(text, ConversionMode::PointToNormal, 0);
    ASSERT_TRUE(known.outcome.ok && grown.outcome.ok);
    ASSERT_EQ(grown.matrix.rows(), 300U);
    for (std::size_t t = 0; t < 300; ++t) {
        ASSERT_EQ(grown.row(t), known.row(t)) << t;
    }
}

TEST(FastaReader, RefusesNamingTheRecordAndItsLine) {
    struct Case {
        std::string text;
        std::size_t line;
        const char* problem;
    };
    const std::vector<Case> cases = {
        {">a\nACGT\n>b\nACG\n", 3,
         "expected 4 sites in record 2 ('b') as in the first record "
         "('a'), found 3"},
        {">a\nACGT\n>b\nAC\nGT\nA\n", 3, "found more on line 6"},
        {">a\nACGT\n>\nACGT\n", 3, "expected the name of record 2 after '>'"},
        {">a\nAC*T\n", 2, "found '*' at column 3"},
        {">a\nAC,T\n", 2, "found ',' at column 3"},
        {">a\rACGT\r>b\rACG\r", 3, "found 3"},
        {">a\rACGT\r\n>b\rAC\rGT\rA\r", 3, "found more on line 6"},
    };
    for (const Case& c : cases) {
        const FastaRead r = ReadText(c.text, ConversionMode::PointToNormal, 0);
        EXPECT_FALSE(r.outcome.ok) << c.text;
        EXPECT_EQ(r.outcome.line, c.line) << c.text;
        EXPECT_NE(r.outcome.problem.find(c.problem), std::string::npos) << r.outcome.problem;
    }
}

TEST(TaxonNames, CutNamesThatClashAreRefusedAndFullNamesPadToTheLongest) {
    // The two long names differ only in their 14th character, so cutting makes them equal. The
    // refusal carries the line of the later one, 5, and names both taxa.
    const std::vector<NamedTaxon> taxa = {{"Homo_sapiens_a", 1}, {"Pan", 3}, {"Homo_sapiens_b", 5}};
    std::vector<std::string> labels;
    Refusal clash;
    EXPECT_FALSE(MakeLabels(taxa, LabelWidth(taxa, false), labels, clash));
    EXPECT_EQ(clash.line, 5U);
    EXPECT_NE(clash.problem.find("'Homo_sapiens_b' (taxon 3) and 'Homo_sapiens_a' (taxon 1"),
              std::string::npos)
        << clash.problem;
    ASSERT_TRUE(MakeLabels(taxa, LabelWidth(taxa, true), labels, clash));
    // The longest name has 14 characters and the width is 15, which leaves a blank after every
    // name; "Pan" gets 12. The labels hold just these three, with nothing left from the refused
    // call.
    EXPECT_EQ(labels,
              (std::vector<std::string>{"Homo_sapiens_a ", "Pan            ", "Homo_sapiens_b "}));
    // Identical names clash at full width too, as no width can tell them apart.
    const std::vector<NamedTaxon> twice = {{"Pan", 1}, {"Pan", 2}};
    EXPECT_FALSE(MakeLabels(twice, LabelWidth(twice, true), labels, clash));
    EXPECT_NE(clash.problem.find("already given to taxon 1"), std::string::npos);
}

TEST(RelaxedPhylip, FirstBlockNamesAreLaidOutInOneWidth) {
    struct Case {
        std::string text;
        bool fullNames;
        std::string relaid;
        std::size_t width;
    };
    // Without full names the width is 10: "Homo_sapiens" is cut to "Homo_sapie" and "Pan" gets
    // seven blanks. With them it is the longest name plus one, 12 + 1 = 13. Only the first block
    // is laid out again; later blocks and the line ends stay as they were. The large site counts
    // are 2^31, one past a 32-bit int, and 2^63, one past a signed 64-bit integer.
    const std::vector<Case> cases = {
        {"2 4\nHomo_sapiens ACGT\nPan   ACGA\n\nAC\nAC\n", false,
         "2 4\nHomo_sapieACGT\nPan       ACGA\n\nAC\nAC\n", 10},
        {"2 4\r\nHomo_sapiens ACGT\r\nPan\tACGA\r\n", true,
         "2 4\r\nHomo_sapiens ACGT\r\nPan          ACGA\r\n", 13},
        // A name ends at any blank, a vertical tab as well as a space.
        {"2 4\nHomo\vsapiens ACGT\nPan ACGA\n", false,
         "2 4\nHomo      sapiens ACGT\nPan       ACGA\n", 10},
        // Incomplete: handed on as it is, for the PHYLIP reader to refuse.
        {"3 4\nHomo_sapiens ACGT\n", false, "3 4\nHomo_sapiens ACGT\n", 10},
        {"x 4\nHomo_sapiens ACGT\n", false, "x 4\nHomo_sapiens ACGT\n", 10},
        // A site claim past an int's range is read as any other.
        {"2 2147483648\nHomo_sapiens ACGT\nPan ACGA\n", false,
         "2 2147483648\nHomo_sapieACGT\nPan       ACGA\n", 10},
        // Past the range that the PHYLIP reader takes: handed on as well.
        {"2 9223372036854775808\nHomo_sapiens ACGT\nPan ACGA\n", false,
         "2 9223372036854775808\nHomo_sapiens ACGT\nPan ACGA\n", 10},
        {"4294967296 4\nHomo_sapiens ACGT\nPan ACGA\n", false,
         "4294967296 4\nHomo_sapiens ACGT\nPan ACGA\n", 10},
    };
    for (const Case& c : cases) {
        std::unique_ptr<InputSource> source = MemorySource(c.text);
        const RelaxedLayout layout = RelayFirstBlock(source, c.fullNames);
        // Input that cannot be laid out still counts as ok here; only a clash of names, below, is
        // refused.
        ASSERT_TRUE(layout.ok) << layout.problem;
        EXPECT_EQ(layout.nameWidth, c.width);
        std::string error;
        // The source gives the text from its header line on, including the lines that had to be
        // read to lay out the names.
        EXPECT_EQ(Drain(*source, error), c.relaid);
    }
    std::unique_ptr<InputSource> clash =
        MemorySource("2 4\nHomo_sapiens_1 ACGT\nHomo_sapiens_2 ACGT\n");
    const RelaxedLayout refused = RelayFirstBlock(clash, false);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.line, 3U);
}

}  // namespace
}  // namespace tavlo
