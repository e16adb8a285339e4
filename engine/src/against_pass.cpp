/*
 * Compares the rows of one alignment, IN, with the rows of a second one, the database, and writes
 * a value per pair as a table or as long lines. Options that do not fit such a run are refused
 * first, then the database is read and checked against IN, and only then are pairs counted.
 * Counting needs both sets of rows in one matrix, so they are joined and the two source matrices
 * afterwards serve for names and row counts alone. Blocks of IN rows pass through two alternating
 * count buffers, one being formatted and written while the other is filled. Refusals travel as an
 * optional message, and saturated pairs come back as warnings.
 */
#include "against_pass.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "alignment_input.h"
#include "base/memory_room.h"
#include "base/parallel_for.h"
#include "count/distance_model.h"
#include "count/pair_counts.h"
#include "count/ruled_pair_counts.h"
#include "distance_pass.h"
#include "output/matrix_layout.h"
#include "output/matrix_value.h"
#include "output/number_format.h"
#include "output/pair_lines.h"

namespace tavlo {

namespace {

StatusMessage About(StatusKind kind, const NamedFile& f, std::string reason = {}) {
    StatusMessage m{kind};
    m.file = {f.role, f.path};
    m.reason = std::move(reason);
    return m;
}

StatusMessage BadInput(const NamedFile& f, std::size_t line, std::string problem) {
    StatusMessage m = About(StatusKind::BadInput, f, std::move(problem));
    m.line = line;
    return m;
}

// The database is the message's main file and IN its other one, so figures set by callers follow
// the same order: number for the database, otherNumber for IN.
StatusMessage Beside(StatusKind kind, const NamedFile& database, const NamedFile& in) {
    StatusMessage m = About(kind, database);
    m.other = {in.role, in.path};
    return m;
}

// The first database taxon whose name IN holds too.
std::optional<StatusMessage> NameInBoth(const NamedFile& database, const AlignmentInput& input,
                                        const NamedFile& inFile, const SiteMatrix& in,
                                        const SiteMatrix& db) {
    // The keys are views into IN's own names, so IN must keep its names while the map is in use. A
    // name repeated within IN is entered once, as emplace ignores the later ones.
    std::unordered_map<std::string_view, std::size_t> names;
    names.reserve(in.rows());
    for (std::size_t t = 0; t < in.rows(); ++t) {
        names.emplace(in.name(t), t);
    }
    for (std::size_t t = 0; t < db.rows(); ++t) {
        if (names.find(db.name(t)) == names.end()) {
            continue;
        }
        StatusMessage m = Beside(StatusKind::NameInBoth, database, inFile);
        m.taxon = std::string(db.name(t));
        // Taxa are numbered from 1 in the message, so t = 0 is reported as 1. A line of 0 means
        // that there is no line to point at, and alternative tells the two cases apart.
        m.number = static_cast<long long>(t) + 1;
        m.line = input.nameLine(t);
        m.alternative = m.line != 0;
        return m;
    }
    return std::nullopt;
}

// Returns the first refusal met, or nothing once the database is fit to use. The matrix is filled
// before the checks against IN, so after a refusal it may hold data, while protein and the
// warnings are set only when all checks have passed.
std::optional<StatusMessage> Read(const NamedFile& database, const NamedFile& inFile,
                                  const SiteMatrix& in, const FormatOptions& formats,
                                  ConversionMode mode, unsigned threads, Database& read) {
    // No PHYLIP file takes the database's names, so they are read whole.
    FormatOptions reading = formats;
    reading.fullNames = true;
    AlignmentInput input;
    std::string reason;
    if (!input.open(database.path, reading, reason)) {
        return About(StatusKind::CannotOpen, database, reason);
    }
    input.useThreads(threads);
    // Only the matrix and the outcome of the conversion are used here; the text it writes goes
    // unread, which is why one writer can stand in for both outputs.
    TextWriter discarded;
    SiteMatrix& db = read.matrix;
    db.useThreads(threads);
    const ConversionOutcome converted = input.convert(discarded, discarded, mode, db);
    // A change to the file during reading is tested ahead of read errors and bad content, since
    // either of those may be no more than its consequence.
    if (input.changedWhileRead()) {
        return About(StatusKind::InputChanged, database);
    }
    if (!input.readError().empty()) {
        return About(StatusKind::CannotRead, database, input.readError());
    }
    if (!converted.ok) {
        return BadInput(database, converted.line, converted.problem);
    }
    if (formats.strict && SiteCountDiffers(converted, input.fasta())) {
        return BadInput(database, converted.headerLine, SiteCountProblem(converted));
    }
    // JoinRows copies the same number of sites from both matrices, so the counts must be equal
    // before any pair is counted. A database of 1200 sites against an IN of 1180 gives number 1200
    // and otherNumber 1180.
    if (db.siteCount() != in.siteCount()) {
        StatusMessage m = Beside(StatusKind::DatabaseSiteCount, database, inFile);
        m.number = static_cast<long long>(db.siteCount());
        m.otherNumber = static_cast<long long>(in.siteCount());
        return m;
    }
    const bool protein = ReadsAsProtein(db, threads);
    const bool inProtein = ReadsAsProtein(in, threads);
    if (protein != inProtein) {
        StatusMessage m = Beside(StatusKind::DatabaseAlphabet, database, inFile);
        // The two differ at this point, so one flag describes both: true means that IN reads as
        // protein and the database does not, false the reverse.
        m.alternative = inProtein;
        return m;
    }
    if (std::optional<StatusMessage> both = NameInBoth(database, input, inFile, in, db)) {
        return both;
    }
    read.protein = protein;
    AddSiteCountWarning(database.path, converted, input.fasta(), input.relaxed(), db,
                        read.warnings);
    if (!input.fasta()) {
        AddDuplicateNameWarning(database.path, db, read.warnings);
    }
    for (StatusMessage& warning : read.warnings) {
        warning.file.role = database.role;
    }
    return std::nullopt;
}

// IN's rows, then the database's, in one matrix, so that one counter holds
// both sets of rows.
void JoinRows(const SiteMatrix& in, const SiteMatrix& db, unsigned threads, SiteMatrix& both) {
    // Both matrices must have this many sites, as each row is copied in full length. Names are not
    // copied; they stay with the source matrices.
    const std::size_t sites = in.siteCount();
    both.useThreads(threads);
    both.reset(in.rows() + db.rows(), sites);
    both.setSiteCount(sites);
    const std::size_t rows = both.rows();
    // Below 4194304 cells the copy runs on one thread. For example, 2000 rows of 1000 sites are
    // small, 5000 rows of 1000 sites are not.
    const bool small = rows * sites < (std::size_t{1} << 22);
    ParallelFor(small ? 1 : ResolveThreads(threads), rows, [&](std::size_t r) {
        // With 3 IN rows, joined row 2 is IN's last and joined row 5 is database row 2. Each task
        // writes its own row only, so the tasks need no locking.
        const char* from = r < in.rows() ? in.row(r) : db.row(r - in.rows());
        std::memcpy(both.row(r), from, sites);
    });
}

// Formats the pairs of a block of IN rows, each row's pairs with every
// database taxon.
class AgainstText {
public:
    AgainstText(const ProcessSettings& settings, MatrixLayout layout, DistanceModel model,
                const SiteMatrix& in, const SiteMatrix& db, const PairLimit* limit, bool statistics)
        : settings_(settings),
          layout_(layout),
          model_(model),
          in_(in),
          db_(db),
          limit_(limit),
          statistics_(statistics) {}

    // The table's header row, or the long layout's.
    void begin(TextWriter& matrixFile) const {
        if (layout_ == MatrixLayout::Long) {
            SiteRules rules;
            rules.model = model_;
            MakeLayoutWriter(MatrixLayout::Long, in_, settings_, rules)->begin(matrixFile);
            return;
        }
        // The header opens with a separator, leaving the heading above the row names empty: two
        // taxa A and B give ",A,B" as CSV.
        std::string& text = matrixFile.buffer();
        for (std::size_t t = 0; t < db_.rows(); ++t) {
            text.push_back(separator());
            appendName(text, db_.name(t));
        }
        text.append(kLineEnd);
        matrixFile.commit();
    }

    // Appends pairs [from, to) of the block of IN rows from `j0` on, whose
    // counts are `pairs`, to the matrix and statistics texts.
    void append(const PairCount* pairs, std::size_t j0, std::size_t from, std::size_t to,
                std::string& text, std::string& stat) const {
        // This must not be 0, as it divides every pair index below; AgainstPass returns before
        // formatting when the database has no rows.
        const std::size_t width = db_.rows();
        MatrixValueWriter values(settings_, model_);
        std::string row;
        std::size_t p = 0;
        // Without a limit the whole range is formatted in one go and NextValue then steps through
        // it with p. With a limit, only the pairs that are kept get formatted, one at a time, so
        // row and p start afresh for each.
        if (limit_ == nullptr) {
            values.appendRow(row, pairs + from, to - from);
        }
        for (std::size_t k = from; k < to; ++k) {
            const PairCount& pair = pairs[k];
            // Pairs lie row by row within the block. With j0 = 10 and 5 database taxa, k = 7 is IN
            // row 11 and database row 2.
            const std::size_t j = j0 + k / width;
            const std::size_t e = k % width;
            if (limit_ != nullptr) {
                if (!limit_->keeps(pair)) {
                    continue;
                }
                row.clear();
                p = 0;
                values.appendRow(row, &pair, 1);
            }
            const std::string_view value = NextValue(row, p);
            if (layout_ == MatrixLayout::Long) {
                AppendLongLine(text, in_.name(j), db_.name(e), pair, value, model_);
            } else {
                // The name and the line end hang on the column, not on the range, so a row split
                // between two calls comes out whole when their texts are joined in order. A table
                // row is complete only if none of its pairs is skipped by a limit.
                if (e == 0) {
                    appendName(text, in_.name(j));
                }
                text.push_back(separator());
                text.append(value);
                if (e + 1 == width) {
                    text.append(kLineEnd);
                }
            }
            // Pairs dropped by the limit never get here, so the statistics list the same pairs as
            // the matrix text.
            if (statistics_) {
                AppendStatisticsLine(stat, in_.name(j), db_.name(e), pair);
            }
        }
    }

private:
    [[nodiscard]] char separator() const { return layout_ == MatrixLayout::Csv ? ',' : '\t'; }

    void appendName(std::string& text, std::string_view name) const {
        if (layout_ == MatrixLayout::Csv) {
            AppendCsvField(text, name);
        } else {
            text.append(name);
        }
    }

    // The settings, both matrices and the limit are held by reference or pointer and must outlive
    // this object. A null limit means that every pair is kept.
    const ProcessSettings& settings_;
    MatrixLayout layout_;
    DistanceModel model_;
    const SiteMatrix& in_;
    const SiteMatrix& db_;
    const PairLimit* limit_;
    bool statistics_;
};

// Values are formatted in pieces of about this many, side by side.
constexpr std::size_t kValuesPerPiece = std::size_t{1} << 16;

}  // namespace

// Looks at the options alone, so it can run before any database is read. The first conflict found
// is the one reported.
std::optional<StatusMessage> AgainstOptionsRefusal(const FormatOptions& formats) {
    if (StartsWithTaxonCount(formats.layout)) {
        StatusMessage m{StatusKind::AgainstLayout};
        m.alternative = formats.layout == MatrixLayout::Square;
        return m;
    }
    if (!formats.valueFile.path.empty()) {
        return About(StatusKind::AgainstMakesNoFile,
                     NamedFile{formats.valueFile.role, formats.valueFile.path});
    }
    if (!formats.clustersFile.empty()) {
        return About(StatusKind::AgainstMakesNoFile,
                     NamedFile{"clusters file", formats.clustersFile});
    }
    return std::nullopt;
}

std::optional<StatusMessage> ReadDatabase(const NamedFile& inFile, const SiteMatrix& in,
                                          const FormatOptions& formats, ConversionMode mode,
                                          unsigned threads, Database& database) {
    const NamedFile file{kDatabaseRole, formats.against};
    try {
        return Read(file, inFile, in, formats, mode, threads, database);
    } catch (const NotEnoughMemory& e) {
        StatusMessage m = About(StatusKind::NotEnoughRoom, file);
        // This exception carries the needed and available amounts, which a plain std::bad_alloc
        // cannot give.
        m.number = static_cast<long long>(e.needed());
        m.otherNumber = static_cast<long long>(e.available());
        return m;
    } catch (const std::bad_alloc&) {
        return About(StatusKind::OutOfMemory, file);
    }
}

// Expects IN to be recoded for the rules and the database to have passed ReadDatabase. Both
// matrices lose their cells here, so callers can use only what remains, such as names. Write
// failures are not in the returned warnings; they stay with the writers.
std::vector<StatusMessage> AgainstPass(TextWriter& matrixFile, TextWriter* statisticsFile,
                                       const ProcessSettings& settings, MatrixLayout layout,
                                       SiteMatrix& in, Database& database, const RuledSites& sites,
                                       const PairLimit* limit, unsigned threads,
                                       RunProgress* progress) {
    const SiteMatrix& db = database.matrix;
    const SiteRules& rules = sites.rules;
    const AgainstText texts(settings, layout, rules.model, in, db, limit,
                            statisticsFile != nullptr);
    if (statisticsFile != nullptr) {
        statisticsFile->write(StatisticsTitle(rules));
        statisticsFile->lineEnd();
        statisticsFile->lineEnd();
    }
    texts.begin(matrixFile);
    const std::size_t inRows = in.rows();
    const std::size_t width = db.rows();
    // The headers are already out, so an empty side still yields a file with its heading. Past
    // this point width can be a divisor and the clamp below has a valid upper bound.
    if (inRows == 0 || width == 0) {
        return {};
    }
    SiteMatrix both;
    JoinRows(in, db, threads, both);
    // The joined copy now holds all the cells, so the originals are freed before counting starts.
    // This must come after JoinRows, which reads them.
    in.releaseCells();
    database.matrix.releaseCells();
    // IN's rows were recoded for the rules already, and recoding them once
    // more leaves them as they are.
    const RuledSites ruled = ApplySiteRules(both, rules, database.protein, threads);
    RuledPairCounter counter(both, ruled, threads);

    const unsigned workers = ResolveThreads(threads);
    // A database wider than kPairsPerBlock makes the division 0, which the clamp raises to one row
    // per block. With 10 IN rows and 4 rows per block, the blocks are rows 0 to 3, 4 to 7 and 8 to
    // 9.
    const std::size_t rowsPerBlock = std::clamp<std::size_t>(kPairsPerBlock / width, 1, inRows);
    const auto blockEnd = [&](std::size_t j0) { return std::min(inRows, j0 + rowsPerBlock); };
    const auto count = [&](std::size_t j0, PairCounts& out) {
        // In the joined matrix the database begins at row inRows, so this range pairs the block's
        // IN rows with database rows only, never IN with IN.
        counter.countRectangle(inRows, inRows + width, j0, blockEnd(j0), out);
    };
    SaturatedPairs saturated;  // (IN taxon, database taxon)
    std::array<PairCounts, 2> counts;
    // Each turn of the loop expects its block to be counted already, so the first one is counted
    // up front.
    count(0, counts[0]);
    std::vector<std::string> matrixTexts;
    std::vector<std::string> statisticsTexts;
    for (std::size_t j0 = 0, current = 0; j0 < inRows; current = 1 - current) {
        const std::size_t j1 = blockEnd(j0);
        // The next block is counted while this one is formatted.
        Aside ahead(
            [&] {
                // It fills the buffer that is not being formatted, and has nothing to do on the
                // last block. It reads j1 and current by reference, so it has to finish before the
                // loop moves on.
                if (j1 < inRows) {
                    count(j1, counts[1 - current]);
                }
            },
            workers);
        const PairCounts& block = counts[current];
        const std::size_t pairs = (j1 - j0) * width;
        // Rounds up: 150000 pairs make 3 pieces, the last holding 18928.
        const std::size_t pieces = (pairs + kValuesPerPiece - 1) / kValuesPerPiece;
        matrixTexts.resize(pieces);
        statisticsTexts.resize(pieces);
        ParallelFor(pieces > 1 ? workers : 1, pieces, [&](std::size_t i) {
            matrixTexts[i].clear();
            statisticsTexts[i].clear();
            texts.append(block.data(), j0, i * kValuesPerPiece,
                         std::min(pairs, (i + 1) * kValuesPerPiece), matrixTexts[i],
                         statisticsTexts[i]);
        });
        // Pieces may finish in any order, but are written by index, which restores the order of
        // the pairs.
        for (std::size_t i = 0; i < pieces; ++i) {
            matrixFile.write(matrixTexts[i]);
            if (statisticsFile != nullptr) {
                statisticsFile->write(statisticsTexts[i]);
            }
        }
        // This scan runs on one thread in pair order, so the pairs named in warnings are the
        // earliest ones in the output. Beyond kNamed, pairs are only counted.
        if (limit == nullptr && rules.model != DistanceModel::P) {
            for (std::size_t k = 0; k < pairs; ++k) {
                if (BeyondSaturation(block[k], rules.model, settings.gamma)) {
                    if (saturated.named.size() < SaturatedPairs::kNamed) {
                        saturated.named.emplace_back(j0 + k / width, k % width);
                    }
                    ++saturated.count;
                }
            }
        }
        // A failed write (a full disk) ends the pass: the file keeps the
        // failure for its close() to report.
        if (matrixFile.failed() || (statisticsFile != nullptr && statisticsFile->failed())) {
            break;
        }
        // The next block's counts must be complete before current flips and that buffer is
        // formatted.
        ahead.waitHelping();
        if (progress != nullptr) {
            progress->pairsCounted(j1 * width, inRows * width);
        }
        // Advanced here rather than in the loop header, where only the buffers are swapped.
        j0 = j1;
    }

    std::vector<StatusMessage> warnings;
    const std::string_view model = ModelName(rules.model);
    for (const auto& [j, e] : saturated.named) {
        StatusMessage m{StatusKind::SaturatedPair};
        m.taxon = std::string(in.name(j));
        m.otherTaxon = std::string(db.name(e));
        m.model = std::string(model);
        warnings.push_back(std::move(m));
    }
    // The remainder is summed up in one message: 12 saturated pairs with 5 of them named would
    // give 7.
    if (saturated.count > saturated.named.size()) {
        StatusMessage m{StatusKind::MoreSaturatedPairs};
        m.number = static_cast<long long>(saturated.count - saturated.named.size());
        m.model = std::string(model);
        warnings.push_back(std::move(m));
    }
    return warnings;
}

}  // namespace tavlo
