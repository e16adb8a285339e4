/*
 * Turns the command line into one Options value, or into a Misuse value that carries the message
 * to print. ParseOptions first walks the arguments, storing values and refusing malformed ones on
 * the spot, then checks how the options combine, and last gives the file names their roles. Checks
 * of combinations wait until the walk is over, so an option may stand before or after the one it
 * depends on. The small parsers ahead of it judge and convert text and leave the wording of errors
 * to ParseOptions. The functions at the end supply recovery and reporting with their file list and
 * texts.
 */
#include "options.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <optional>

#ifdef TAVLO_HAVE_PLOT
#include "picture_format.h"
#endif

namespace tavlo::cli {

// Printed alone on standard output for --help, and below the problem on standard error for misuse.
// Limits are spelled out as plain text here, while the checks further down use constants such as
// kMaxDecimalPlaces, so a changed limit needs an edit in both places.
const char* const kUsage =
    "Usage: tavlo-process [OPTIONS] IN OUT PDIST\n"
    "       tavlo-process --check [OPTIONS] IN\n"
    "       tavlo-process --recover [--stats FILE] [--heatmap FILE] [--clusters FILE]\n"
    "                     OUT PDIST\n"
    "\n"
    "Converts the PHYLIP interleaved alignment IN between its normal and point form\n"
    "into OUT, and writes the lower-triangular p-distance matrix to PDIST and the\n"
    "counts behind every value to PDIST_stat.txt.\n"
    "IN may also be FASTA (its first character is '>'), and gzip-compressed; IN '-'\n"
    "reads standard input. OUT '-' writes the converted alignment to standard\n"
    "output (the status text then goes to standard error); OUT /dev/null keeps\n"
    "only the matrix and its statistics. PDIST '-' writes the matrix to standard\n"
    "output instead (with --stats; OUT must then be a file).\n"
    "\n"
    "Options:\n"
    "  --to-normal      convert point form to normal form (the default)\n"
    "  --to-point       convert normal form to point form\n"
    "  --percent        write values as percentages\n"
    "  --similarity     write similarities (1 - p) instead of distances\n"
    "  --decimals N     decimal places of the values, 0 to 507 (default 4)\n"
    "  --threads N      threads for reading and counting (default: one per\n"
    "                   core this process may use)\n"
    "  --format F       layout of PDIST: phylip (lower triangle, the default),\n"
    "                   square, tsv, csv or long (one line per pair)\n"
    "  --out-format F   format of OUT: phylip (the default) or fasta (whole names,\n"
    "                   60 sites a line)\n"
    "  --stats FILE     write the statistics to FILE instead of PDIST_stat.txt;\n"
    "                   --stats none leaves them out (needed when PDIST is '-',\n"
    "                   a FIFO or a device)\n"
    "  --relaxed        PHYLIP names end at the first blank and may be longer\n"
    "                   than 10 characters\n"
    "  --full-names     write names longer than 10 characters whole, padded to the\n"
    "                   longest name plus one space (default: cut to 10 in the\n"
    "                   PHYLIP files written; tsv, csv, long and FASTA keep them\n"
    "                   whole)\n"
    "  --ignore-case    compare letters without case (the models always do)\n"
    "  --drop RULE      sites a pair leaves out: both-gaps (a gap in both taxa, the\n"
    "                   default), any-gap (a gap in either), non-acgt (anything but\n"
    "                   A, C, G, T or U in either; not for protein), ambiguous\n"
    "                   (B, J, Z, X, ?, * or, for nucleotides, N in either, and\n"
    "                   common gaps) or none (every site, common gaps too)\n"
    "  --deletion D     pairwise (default): a pair leaves out the sites that the\n"
    "                   drop rule takes from it; complete: every pair leaves out\n"
    "                   the sites that the rule takes from any pair\n"
    "  --model M        value of a pair: p (the p-distance, the default), jc69\n"
    "                   (Jukes-Cantor) or k2p (Kimura 2-parameter); a pair beyond\n"
    "                   the model's saturation is NaN, with a warning naming it;\n"
    "                   jc69 and k2p take --percent (100 x d), not --similarity\n"
    "  --gamma ALPHA    jc69 and k2p with gamma-distributed rates across sites of\n"
    "                   shape ALPHA, a decimal number above 0 such as 0.5 (Jin and\n"
    "                   Nei); a pair saturates as without it\n"
    "  --value V        what PDIST holds for a pair: model (its value under\n"
    "                   --model, the default) or differences (the whole number\n"
    "                   of differences under the site rules, in every layout,\n"
    "                   without decimals; not with --percent, --similarity,\n"
    "                   jc69, k2p, --max-distance or --nearest)\n"
    "  --precision P    how p is held before it is written: single (the default,\n"
    "                   the value stored matrix files have: 1 in 3 is\n"
    "                   0.3333333433 at 10 decimals) or double (0.3333333333);\n"
    "                   jc69 and k2p are always double\n"
    "  --heatmap FILE   also draw the matrix as a heatmap into FILE: PNG, SVG or\n"
    "                   PDF by its ending (.png, .svg, .pdf)\n"
    "  --heatmap-order O\n"
    "                   order of its taxa: input (the default) or cluster\n"
    "                   (average linkage, its tree drawn beside; at most 5000\n"
    "                   taxa)\n"
    "  --heatmap-size WxH\n"
    "                   the heatmap's size in pixels (points for SVG and PDF),\n"
    "                   the picture scaled to fit (default: as its taxa need)\n"
    "  --max-distance X\n"
    "                   write only the pairs at most X apart (in percent with\n"
    "                   --percent), in the long layout; PDIST_stat.txt is left\n"
    "                   out unless --stats names it\n"
    "  --min-similarity X\n"
    "                   with --similarity: only the pairs at least X alike\n"
    "  --max-differences K\n"
    "                   write only the pairs with at most K differences, in the\n"
    "                   long layout; with --max-distance, the pairs within both\n"
    "  --clusters FILE  write the single-linkage clusters of the taxa to FILE, two\n"
    "                   taxa linked when their pair is written (needs\n"
    "                   --max-differences or --max-distance): taxon, cluster\n"
    "                   (1 the largest) and its size, a line each\n"
    "  --nearest K      write only each taxon's K nearest taxa (all tied with the\n"
    "                   K-th too), among the pairs within the limits if any, in\n"
    "                   the long layout: a line per taxon and neighbour, the taxon\n"
    "                   first, nearest first; PDIST_stat.txt is left out unless\n"
    "                   --stats names it\n"
    "  --against DB     count only the pairs of an IN taxon and a taxon of DB, an\n"
    "                   alignment of the same sites in any format IN may have\n"
    "                   (DB is only read): PDIST is a table of a row for each IN\n"
    "                   taxon and a column for each DB taxon (tsv unless --format\n"
    "                   says csv, or long: a line for each pair)\n"
    "  --pair-search S  how the pairs are counted: auto (by the alignment's\n"
    "                   diversity, the default), every (every pair over the\n"
    "                   sites) or differences (from each taxon's differences from\n"
    "                   the first); the files are the same every way\n"
    "  --strict         refuse a PHYLIP header whose site count differs from the\n"
    "                   sites read (default: a warning)\n"
    "  --force          replace an existing OUT that holds an alignment in the\n"
    "                   other format (default: refused, as IN and OUT were likely\n"
    "                   swapped)\n"
    "  --quiet          print nothing on success but warnings\n"
    "  --check          read and check IN as a run would, write nothing\n"
    "  --recover        finish or undo the replacing of OUT, PDIST and\n"
    "                   PDIST_stat.txt (or the --stats, --heatmap and --clusters\n"
    "                   files given) by a run that was killed part way\n"
    "  -h, --help       show this text\n"
    "  -V, --version    show the version\n"
    "Options that take a value accept it as the next argument or after '='\n"
    "(--decimals=2).\n"
    "\n"
    "The status text goes to standard output on success (exit 0) and to standard\n"
    "error when the run is refused (exit 1); misuse exits with 2.\n";

namespace {

// Accepts a whole number with an optional sign and nothing around it: "12", "-3" and "+5" pass,
// while "", "+", "12a" and " 12" fail. A number too large for a long long still counts as a whole
// number and is clamped, so callers must check the range themselves.
bool ParseInteger(const std::string& text, long long& value) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // One sign at most: from_chars would take the '-' of "+-5".
    if (first != last && *first == '+' && (last - first == 1 || first[1] != '-')) {
        ++first;
    }
    // from_chars leaves `value` untouched on overflow, so the clamped value is set by hand. The
    // pointer test makes sure that digits ran to the end: twenty nines become LLONG_MAX and fail
    // the caller's range check with its message, while twenty nines and a letter are no number at
    // all.
    const auto res = std::from_chars(first, last, value);
    if (res.ec == std::errc::result_out_of_range && res.ptr == last) {
        value = text.front() == '-' ? LLONG_MIN : LLONG_MAX;
        return true;
    }
    return res.ec == std::errc() && res.ptr == last && first != last;
}

// Matches the exact lower-case spelling, so "TSV" gives no layout. The empty result leaves it to
// the caller to name the option in its message. A new layout needs a branch here and a mention in
// both that message and kUsage.
std::optional<MatrixLayout> LayoutNamed(const std::string& name) {
    if (name == "phylip") {
        return MatrixLayout::Phylip;
    }
    if (name == "square") {
        return MatrixLayout::Square;
    }
    if (name == "tsv") {
        return MatrixLayout::Tsv;
    }
    if (name == "csv") {
        return MatrixLayout::Csv;
    }
    if (name == "long") {
        return MatrixLayout::Long;
    }
    return std::nullopt;
}

// "800x600": two whole numbers that a picture may be, in pixels.
bool PictureSizeNamed(const std::string& text, int& width, int& height) {
    // For "800x600" x is 3 and the text has 7 characters, which leaves 7 - 3 - 1 = 3 for the
    // height. Each side must have one to five characters, all digits, with a single 'x' between
    // them.
    const std::size_t x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 == text.size() || x > 5 ||
        text.size() - x - 1 > 5 || text.find_first_not_of("0123456789x") != std::string::npos ||
        text.find('x', x + 1) != std::string::npos) {
        return false;
    }
    // The checks above keep std::stoi from throwing: each part is non-empty, purely digits and at
    // most 99999, which fits an int.
    const int w = std::stoi(text.substr(0, x));
    const int h = std::stoi(text.substr(x + 1));
    constexpr int kLeast = 16;
    constexpr int kMost = 32767;  // the largest picture that Cairo draws
    if (w < kLeast || h < kLeast || w > kMost || h > kMost) {
        return false;
    }
    // Written only once both numbers have passed, so a refused text leaves the caller's width and
    // height as they were.
    width = w;
    height = h;
    return true;
}

// The rule chosen here ends up in siteRules.drop. Like the other name lookups it compares whole
// words, so a shortened "any" is refused rather than taken for any-gap.
std::optional<SiteDrop> DropNamed(const std::string& name) {
    if (name == "both-gaps") {
        return SiteDrop::BothGaps;
    }
    if (name == "any-gap") {
        return SiteDrop::AnyGap;
    }
    if (name == "non-acgt") {
        return SiteDrop::NonAcgt;
    }
    if (name == "ambiguous") {
        return SiteDrop::Ambiguous;
    }
    if (name == "none") {
        return SiteDrop::None;
    }
    return std::nullopt;
}

// An empty result covers unknown names only; ParseOptions handles a missing value before it calls
// this.
std::optional<DistanceModel> ModelNamed(const std::string& name) {
    if (name == "p") {
        return DistanceModel::P;
    }
    if (name == "jc69") {
        return DistanceModel::Jc69;
    }
    if (name == "k2p") {
        return DistanceModel::K2p;
    }
    return std::nullopt;
}

// A limit as the engine reads it: digits with at most one point, and no more
// digits than its exact fraction holds. Zeros that lead the whole part or end
// the fraction do not change the value and do not count.
bool IsDecimal(const std::string& text) {
    // One digit is enough on either side of the point, so "5." and ".5" pass. A lone ".", an empty
    // text, a sign, an exponent as in "1e-3" and a second point all fail. The stored position of
    // the point serves just to notice that second one.
    bool digit = false;
    std::size_t point = std::string::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            digit = true;
        } else if (text[i] == '.' && point == std::string::npos) {
            point = i;
        } else {
            return false;
        }
    }
    return digit;
}

// Expects text that IsDecimal accepted. In "0.0100" the end moves back to 4, past the 1, and the
// first character other than '0' is the point at 1; that spans 3 characters, less the point makes
// 2 digits. Zeros right after the point do count, since they set the size of the fraction.
bool HasRoomForDigits(const std::string& text) {
    const std::size_t point = text.find('.');
    std::size_t end = text.size();
    if (point != std::string::npos) {
        // Zeros at the end are dropped only when there is a point: in "100" they are part of the
        // value, and all three digits count.
        end = text.find_last_not_of('0') + 1;  // the point itself at least
    }
    // Text made of zeros alone, such as "000", has no other character to find; the minimum then
    // turns npos into `end`, and the count becomes 0 instead of wrapping around.
    const std::size_t begin = std::min(text.find_first_not_of('0'), end);
    std::size_t digits = end - begin;
    if (point != std::string::npos && point >= begin && point < end) {
        --digits;
    }
    return digits <= static_cast<std::size_t>(kMostLimitDigits);
}

// A count of differences: digits only, within a long long.
bool ParseCount(const std::string& text, long long& value) {
    // from_chars would accept a leading '-', so signs are ruled out first. Unlike ParseInteger,
    // this refuses a number beyond LLONG_MAX instead of clamping it: 9223372036854775808 fails.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

// Starts from fresh Options, so nothing parsed before the mistake is carried along. The caller
// should read just the action and the problem.
Options Misuse(std::string problem) {
    Options o;
    o.action = Options::Action::Misuse;
    o.problem = std::move(problem);
    return o;
}

}  // namespace

// Stops at the first mistake, and at --help or --version as soon as it meets them, so whichever
// comes first on the command line decides. When an option that takes a value is repeated, the last
// value stands. The checks after the loop also run in a fixed order, and of several conflicts the
// first one found is reported.
Options ParseOptions(const std::vector<std::string>& args) {
    Options o;
    std::vector<std::string> files;
    bool optionsEnded = false;
    // Tells a layout that the user asked for from the default one: later steps may replace the
    // default, but refuse to override an explicit --format.
    bool layoutGiven = false;
    std::string limitOption;        // the option that set a limit on the values
    std::string differencesOption;  // the option that set the most differences
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A copy, because an attached value is cut off it below; messages then show the bare
        // option name.
        std::string a = args[i];
        // A single "-" is too short to be an option and counts as a file name, which is how
        // standard input and output are given. An empty argument lands here too.
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            files.push_back(a);
            continue;
        }
        // "--decimals=2" is "--decimals 2".
        std::optional<std::string> attached;
        // Only the first '=' splits, so "--stats=a=b" names the file "a=b". Short options are not
        // split: "-h=1" is an unknown option.
        if (const auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            attached = a.substr(eq + 1);
            a.resize(eq);
        }
        // Lets the end of the loop body notice a value attached to an option that takes none.
        bool valueTaken = false;
        // To be called once per option, since it may step `i` past the next argument. That
        // argument is taken whatever it looks like: "--decimals -1" reaches the range check, and
        // "--stats --force" names a file "--force". The result is empty when nothing follows,
        // whereas "--stats=" gives an empty string, which is why file options test for both.
        const auto takeValue = [&]() -> std::optional<std::string> {
            valueTaken = true;
            if (attached) {
                return attached;
            }
            if (i + 1 == args.size()) {
                return std::nullopt;
            }
            return args[++i];
        };
        // From here on every argument is a file name, so a name that begins with '-' can be given
        // after "--".
        if (a == "--") {
            optionsEnded = true;
        } else if (a == "--help" || a == "-h") {
            // Returns without reading the rest, so mistakes further along the command line go
            // unmentioned.
            o.action = Options::Action::Help;
            return o;
        } else if (a == "--version" || a == "-V") {
            o.action = Options::Action::Version;
            return o;
        } else if (a == "--to-point") {
            o.settings.mode = ConversionMode::NormalToPoint;
        } else if (a == "--to-normal") {
            o.settings.mode = ConversionMode::PointToNormal;
        } else if (a == "--percent") {
            o.settings.asPercent = true;
        } else if (a == "--similarity") {
            o.settings.asSimilarity = true;
        } else if (a == "--relaxed") {
            o.formats.relaxed = true;
        } else if (a == "--full-names") {
            o.formats.fullNames = true;
        } else if (a == "--out-format") {
            const std::optional<std::string> text = takeValue();
            if (text && *text == "phylip") {
                o.formats.outFormat = AlignmentFormat::Phylip;
            } else if (text && *text == "fasta") {
                o.formats.outFormat = AlignmentFormat::Fasta;
            } else {
                return Misuse("--out-format needs phylip or fasta" +
                              (text ? ", got '" + *text + "'" : std::string()));
            }
        } else if (a == "--stats") {
            const std::optional<std::string> text = takeValue();
            if (!text || text->empty()) {
                return Misuse("--stats needs a file name, or none");
            }
            // The word none is reserved; a file of that name can still be given as "./none".
            if (*text == "none") {
                o.formats.statistics.kind = StatisticsTarget::Kind::None;
            } else {
                o.formats.statistics.kind = StatisticsTarget::Kind::Path;
                o.formats.statistics.path = *text;
            }
        } else if (a == "--strict") {
            o.formats.strict = true;
        } else if (a == "--force") {
            o.formats.force = true;
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--check") {
            o.check = true;
        } else if (a == "--recover") {
            o.recover = true;
        } else if (a == "--format") {
            const std::optional<std::string> text = takeValue();
            // The lookup runs only when there is a value. A missing value and an unknown name thus
            // meet in the same message, which quotes the value if there was one.
            const std::optional<MatrixLayout> layout =
                text ? LayoutNamed(*text) : std::optional<MatrixLayout>();
            if (!layout) {
                return Misuse("--format needs one of phylip, square, tsv, csv, long" +
                              (text ? ", got '" + *text + "'" : std::string()));
            }
            o.formats.layout = *layout;
            layoutGiven = true;
        } else if (a == "--ignore-case") {
            o.formats.siteRules.ignoreCase = true;
        } else if (a == "--drop") {
            const std::optional<std::string> text = takeValue();
            const std::optional<SiteDrop> drop = text ? DropNamed(*text) : std::nullopt;
            if (!drop) {
                return Misuse("--drop needs one of both-gaps, any-gap, non-acgt, ambiguous, none" +
                              (text ? ", got '" + *text + "'" : std::string()));
            }
            o.formats.siteRules.drop = *drop;
        } else if (a == "--deletion") {
            const std::optional<std::string> text = takeValue();
            if (text && *text == "pairwise") {
                o.formats.deletion = SiteDeletion::Pairwise;
            } else if (text && *text == "complete") {
                o.formats.deletion = SiteDeletion::Complete;
            } else {
                return Misuse("--deletion needs pairwise or complete" +
                              (text ? ", got '" + *text + "'" : std::string()));
            }
        } else if (a == "--model") {
            const std::optional<std::string> text = takeValue();
            const std::optional<DistanceModel> model = text ? ModelNamed(*text) : std::nullopt;
            if (!model) {
                return Misuse("--model needs one of p, jc69, k2p" +
                              (text ? ", got '" + *text + "'" : std::string()));
            }
            o.formats.siteRules.model = *model;
        } else if (a == "--gamma") {
            const std::optional<std::string> text = takeValue();
            // Stays 0 for a missing value, text that is no plain decimal, or a number that a
            // double cannot hold, so the single test below refuses them all together with a real
            // zero. Once stored, a gamma above 0 means that the option was given.
            double alpha = 0;
            // IsDecimal comes first because from_chars on its own would also take "inf", "nan",
            // "1e5" and a minus sign.
            if (text && IsDecimal(*text)) {
                const char* end = text->data() + text->size();
                const auto [at, error] = std::from_chars(text->data(), end, alpha);
                if (error != std::errc{} || at != end) {
                    alpha = 0;
                }
            }
            if (!(alpha > 0)) {
                return Misuse("--gamma needs a decimal number above 0 such as 0.5" +
                              (text ? ", got '" + *text + "'" : std::string()));
            }
            o.settings.gamma = alpha;
        } else if (a == "--value") {
            const std::optional<std::string> text = takeValue();
            if (!text || (*text != "model" && *text != "differences")) {
                return Misuse("--value needs model or differences" +
                              (text ? ", got '" + *text + "'" : std::string()));
            }
            o.settings.value =
                *text == "differences" ? PairValueKind::Differences : PairValueKind::Model;
        } else if (a == "--precision") {
            const std::optional<std::string> text = takeValue();
            if (!text || (*text != "single" && *text != "double")) {
                return Misuse("--precision needs single or double" +
                              (text ? ", got '" + *text + "'" : std::string()));
            }
            o.settings.precision =
                *text == "double" ? ValuePrecision::Double : ValuePrecision::Single;
        } else if (a == "--max-distance" || a == "--min-similarity") {
            const std::optional<std::string> text = takeValue();
            if (!text || !IsDecimal(*text)) {
                return Misuse(a + " needs a decimal number such as 0.01" +
                              (text ? ", got '" + *text + "'" : std::string()));
            }
            if (!HasRoomForDigits(*text)) {
                return Misuse(a + " takes at most " + std::to_string(kMostLimitDigits) +
                              " digits, besides zeros that lead the whole part or end the "
                              "fraction, got '" +
                              *text + "'");
            }
            // Kept as text, not turned into a double, so no digit is rounded away here. Both
            // options write to this one field, and limitOption remembers which came last; whether
            // that spelling suits distances or similarities is checked after the loop.
            o.formats.pairLimit = *text;
            limitOption = a;
        } else if (a == "--pair-search") {
            // Stored with the run options, next to the thread count, rather than with the formats:
            // it selects how pairs are counted, not what is written.
            const std::optional<std::string> text = takeValue();
            if (text && *text == "auto") {
                o.run.pairSearch = RunOptions::PairSearch::Measured;
            } else if (text && *text == "every") {
                o.run.pairSearch = RunOptions::PairSearch::CountEvery;
            } else if (text && *text == "differences") {
                o.run.pairSearch = RunOptions::PairSearch::FromDifferences;
            } else {
                return Misuse("--pair-search needs auto, every or differences" +
                              (text ? ", got '" + *text + "'" : std::string()));
            }
        } else if (a == "--max-differences") {
            const std::optional<std::string> text = takeValue();
            long long most = 0;
            if (!text || !ParseCount(*text, most)) {
                return Misuse("--max-differences needs a whole number from 0 to " +
                              std::to_string(LLONG_MAX) +
                              (text ? ", got '" + *text + "'" : std::string()));
            }
            // 0 is a real limit that keeps only pairs without differences. Code that asks whether
            // a limit was set must therefore compare with >= 0, as main does for the heatmap.
            o.formats.maxDifferences = most;
            differencesOption = a;
        } else if (a == "--nearest") {
            const std::optional<std::string> text = takeValue();
            long long most = 0;
            // Here 0 stands for an option that was not given, as the tests for nearest > 0 rely
            // on, so the smallest count accepted is 1.
            if (!text || !ParseCount(*text, most) || most < 1) {
                return Misuse("--nearest needs a whole number from 1 to " +
                              std::to_string(LLONG_MAX) +
                              (text ? ", got '" + *text + "'" : std::string()));
            }
            o.formats.nearest = static_cast<std::size_t>(most);
        } else if (a == "--clusters") {
            const std::optional<std::string> file = takeValue();
            if (!file || file->empty()) {
                return Misuse("--clusters needs a file name");
            }
            o.formats.clustersFile = *file;
        } else if (a == "--against") {
            const std::optional<std::string> file = takeValue();
            if (!file || file->empty()) {
                return Misuse("--against needs a file name");
            }
            o.formats.against = *file;
        } else if (a == "--heatmap") {
            const std::optional<std::string> file = takeValue();
            if (!file || file->empty()) {
                return Misuse("--heatmap needs a file name");
            }
#ifdef TAVLO_HAVE_PLOT
            // Refusing an unsuitable ending here is what allows main to use the format without
            // testing it again.
            if (!plot::PictureFormatOf(*file)) {
                return Misuse("--heatmap needs a name ending in .png, .svg or .pdf, got '" + *file +
                              "'");
            }
#else
            return Misuse("--heatmap is not available: this build has no drawing library");
#endif
            o.heatmapFile = *file;
        } else if (a == "--heatmap-order") {
            const std::optional<std::string> order = takeValue();
            if (!order || (*order != "input" && *order != "cluster")) {
                return Misuse("--heatmap-order needs input or cluster" +
                              (order ? ", got '" + *order + "'" : std::string()));
            }
            o.heatmapCluster = *order == "cluster";
        } else if (a == "--heatmap-size") {
            const std::optional<std::string> text = takeValue();
            // The two fields are passed directly; they change only when the whole text is valid,
            // and then hold at least 16 each.
            if (!text || !PictureSizeNamed(*text, o.heatmapWidth, o.heatmapHeight)) {
                return Misuse("--heatmap-size needs WIDTHxHEIGHT, each 16 to 32767" +
                              (text ? ", got '" + *text + "'" : std::string()));
            }
        } else if (a == "--decimals" || a == "--threads") {
            const std::optional<std::string> text = takeValue();
            if (!text) {
                return Misuse(a + " needs a number");
            }
            // Shared by both options. A number too long for a long long arrives clamped, so it
            // fails the range test of its option instead of being called no whole number.
            long long value = 0;
            if (!ParseInteger(*text, value)) {
                return Misuse(a + " needs a whole number, got '" + *text + "'");
            }
            if (a == "--decimals") {
                // The range is checked here so that the message speaks of the option.
                if (value < 0 || value > kMaxDecimalPlaces) {
                    return Misuse("decimal places must be from 0 to " +
                                  std::to_string(kMaxDecimalPlaces) + ", found " + *text);
                }
                o.settings.decimalPlaces = static_cast<int>(value);
            } else {
                // Checked before the cast to unsigned, which would turn a negative count into a
                // huge one. 0 is refused as well; leaving the option out is the way to get the
                // default.
                if (value < 1 || value > 4096) {
                    return Misuse("--threads needs a number from 1 to 4096, got '" + *text + "'");
                }
                o.run.threads = static_cast<unsigned>(value);
            }
        } else {
            return Misuse("unknown option '" + a + "'");
        }
        // Catches "--quiet=1". The flag has already been set by then, but Misuse starts from fresh
        // Options, so that has no effect.
        if (attached && !valueTaken) {
            return Misuse("option '" + a + "' takes no value");
        }
    }
    // Looks for the first option that only makes sense for model values. One conflict is named
    // even if there are several: with both --percent and --nearest the message speaks of
    // --percent.
    if (o.settings.value == PairValueKind::Differences) {
        std::string other;
        if (o.settings.asPercent) {
            other = "--percent";
        } else if (o.settings.asSimilarity) {
            other = "--similarity";
        } else if (o.formats.siteRules.model != DistanceModel::P) {
            other =
                o.formats.siteRules.model == DistanceModel::Jc69 ? "--model jc69" : "--model k2p";
        } else if (!limitOption.empty()) {
            other = limitOption;
        } else if (o.formats.nearest > 0) {
            other = "--nearest";
        }
        if (!other.empty()) {
            // The hint about --max-differences appears only when the limit itself is the conflict.
            // With --percent and --max-distance together, `other` is "--percent", so the hint is
            // left out.
            return Misuse("--value differences writes whole numbers of differences; " + other +
                          " is for the values of a model" +
                          (limitOption == other ? " (limit the counts with --max-differences)"
                                                : std::string()));
        }
    }
    if (o.settings.gamma > 0 && o.formats.siteRules.model == DistanceModel::P) {
        return Misuse("--gamma is for --model jc69 or k2p; the p-distance has no rates to correct");
    }
    if (o.settings.asSimilarity && o.formats.siteRules.model != DistanceModel::P) {
        return Misuse(
            "--similarity is for the p-distance only; a corrected distance (--model " +
            std::string(o.formats.siteRules.model == DistanceModel::Jc69 ? "jc69" : "k2p") +
            ") has no similarity");
    }
    // Similarity turns the limit around, from at most to at least, so the option's name has to
    // agree with --similarity. This can be judged only now, since --similarity may follow the
    // limit.
    if (!limitOption.empty()) {
        const bool similarity = o.settings.asSimilarity;
        if (limitOption == "--max-distance" && similarity) {
            return Misuse("with --similarity the limit is --min-similarity, not --max-distance");
        }
        if (limitOption == "--min-similarity" && !similarity) {
            return Misuse("--min-similarity needs --similarity; for distances use --max-distance");
        }
    }
    // A limit leaves pairs out, so a table with a cell for each pair no longer fits. The default
    // layout quietly becomes long, while a different layout asked for by name is refused. If both
    // kinds of limit are set, the message names the one on the values.
    if (!limitOption.empty() || !differencesOption.empty()) {
        if (layoutGiven && o.formats.layout != MatrixLayout::Long) {
            return Misuse((limitOption.empty() ? differencesOption : limitOption) +
                          " writes the long layout only; give --format long or leave "
                          "--format out");
        }
        o.formats.layout = MatrixLayout::Long;
    } else if (!o.formats.against.empty() && !layoutGiven) {
        // The lower triangle describes one set of taxa; two sets make a table.
        o.formats.layout = MatrixLayout::Tsv;
    }
    // A width above 0 is the sign that --heatmap-size was given, because accepted sizes start at
    // 16.
    if (o.heatmapWidth > 0 && o.heatmapFile.empty()) {
        return Misuse("--heatmap-size sets the size of the --heatmap picture; give --heatmap FILE");
    }
    if (o.formats.deletion == SiteDeletion::Complete && !o.formats.against.empty()) {
        return Misuse("--deletion complete takes the sites of IN's taxa alone; not with --against");
    }
    if (o.check && !o.formats.against.empty()) {
        return Misuse("--check reads IN alone; --against needs IN OUT PDIST");
    }
    // Must come after the default for --against: with both options that step has chosen tsv, and
    // this one replaces it with long. Testing layoutGiven keeps that automatic tsv from being
    // mistaken for the user's choice.
    if (o.formats.nearest > 0) {
        if (layoutGiven && o.formats.layout != MatrixLayout::Long) {
            return Misuse(
                "--nearest writes the long layout only; give --format long or leave --format out");
        }
        o.formats.layout = MatrixLayout::Long;
    }
    // A check needs IN alone and leaves the output names empty. Three names are accepted as well
    // and go on to the end, so a full command line can be checked by just adding --check.
    if (o.check && files.size() == 1) {
        o.inFile = files[0];
        return o;
    }
    if (o.check && files.size() != 3) {
        return Misuse("--check reads one file, IN, got " + std::to_string(files.size()) +
                      " file names");
    }
    // Recovery does not read the alignment, so the two names are OUT and PDIST, and inFile stays
    // empty.
    if (o.recover) {
        if (files.size() != 2) {
            return Misuse("--recover expects two file names (OUT PDIST), got " +
                          std::to_string(files.size()));
        }
        o.outFile = files[0];
        o.pdistFile = files[1];
        return o;
    }
    if (files.size() != 3) {
        return Misuse("expected three file names (IN OUT PDIST), got " +
                      std::to_string(files.size()));
    }
    o.inFile = files[0];
    o.outFile = files[1];
    o.pdistFile = files[2];
    return o;
}

// Lists the results that have an option of their own, the heatmap before the clusters, and skips
// those not asked for. main passes them to RecoverRun beside OUT, PDIST and the statistics target,
// which are separate arguments there. A new kind of result file has to be added here for recovery
// to be told of it.
std::vector<std::string> OtherResultFiles(const Options& o) {
    std::vector<std::string> files;
    for (const std::string* name : {&o.heatmapFile, &o.formats.clustersFile}) {
        if (!name->empty()) {
            files.push_back(*name);
        }
    }
    return files;
}

// Separate from the warnings because main treats the two differently: --quiet drops this text
// after a successful run but keeps the warnings.
std::string CommandLineStatus(const ProcessResult& result) {
    return OutcomeText(result, StatusForm::CommandLine);
}

// Comes back empty when there is nothing to warn of, and main then prints no line at all.
std::string CommandLineWarnings(const ProcessResult& result) {
    return WarningsText(result, StatusForm::CommandLine);
}

}  // namespace tavlo::cli
