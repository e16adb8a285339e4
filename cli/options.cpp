#include "options.h"

#include <charconv>
#include <climits>
#include <optional>

namespace tavlo::cli {

const char* const kUsage =
    "Usage: tavlo-process [OPTIONS] IN OUT PDIST\n"
    "       tavlo-process --check [OPTIONS] IN\n"
    "       tavlo-process --recover OUT PDIST\n"
    "\n"
    "Converts the PHYLIP interleaved alignment IN between its normal and point form\n"
    "into OUT, and writes the lower-triangular p-distance matrix to PDIST and the\n"
    "counts behind every value to PDIST_stat.txt.\n"
    "IN may also be FASTA (its first character is '>'), and gzip-compressed; IN '-'\n"
    "reads standard input. OUT '-' writes the converted alignment to standard\n"
    "output (the status text then goes to standard error); OUT /dev/null keeps\n"
    "only the matrix and its statistics.\n"
    "\n"
    "Options:\n"
    "  --to-normal      convert point form to normal form (the default)\n"
    "  --to-point       convert normal form to point form\n"
    "  --percent        write values as percentages\n"
    "  --similarity     write similarities (1 - p) instead of distances\n"
    "  --decimals N     decimal places of the values, 0 to 507 (default 4)\n"
    "  --threads N      threads for the distance count (default: one per core\n"
    "                   this process may use)\n"
    "  --format F       layout of PDIST: phylip (lower triangle, the default),\n"
    "                   square, tsv, csv or long (one line per pair)\n"
    "  --relaxed        PHYLIP names end at the first blank and may be longer\n"
    "                   than 10 characters\n"
    "  --full-names     write names longer than 10 characters whole, padded to the\n"
    "                   longest name plus one space (default: cut to 10)\n"
    "  --quiet          print nothing on success\n"
    "  --check          read and check IN as a run would, write nothing\n"
    "  --recover        finish or undo the replacing of OUT, PDIST and\n"
    "                   PDIST_stat.txt by a run that was killed part way\n"
    "  -h, --help       show this text\n"
    "  -V, --version    show the version\n"
    "Options that take a value accept it as the next argument or after '='\n"
    "(--decimals=2).\n"
    "\n"
    "The status text goes to standard output on success (exit 0) and to standard\n"
    "error when the run is refused (exit 1); misuse exits with 2.\n";

namespace {

bool ParseInteger(const std::string& text, long long& value) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // One sign at most: from_chars would take the '-' of "+-5".
    if (first != last && *first == '+' && (last - first == 1 || first[1] != '-')) {
        ++first;
    }
    const auto res = std::from_chars(first, last, value);
    if (res.ec == std::errc::result_out_of_range && res.ptr == last) {
        value = text.front() == '-' ? LLONG_MIN : LLONG_MAX;
        return true;
    }
    return res.ec == std::errc() && res.ptr == last && first != last;
}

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

Options Misuse(std::string problem) {
    Options o;
    o.action = Options::Action::Misuse;
    o.problem = std::move(problem);
    return o;
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& args) {
    Options o;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            files.push_back(a);
            continue;
        }
        // "--decimals=2" is "--decimals 2".
        std::optional<std::string> attached;
        if (const auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            attached = a.substr(eq + 1);
            a.resize(eq);
        }
        bool valueTaken = false;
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
        if (a == "--") {
            optionsEnded = true;
        } else if (a == "--help" || a == "-h") {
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
            o.settings.asPercent = 1;
        } else if (a == "--similarity") {
            o.settings.asSimilarity = 1;
        } else if (a == "--relaxed") {
            o.formats.relaxed = true;
        } else if (a == "--full-names") {
            o.formats.fullNames = true;
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--check") {
            o.check = true;
        } else if (a == "--recover") {
            o.recover = true;
        } else if (a == "--format") {
            const std::optional<std::string> text = takeValue();
            const std::optional<MatrixLayout> layout =
                text ? LayoutNamed(*text) : std::optional<MatrixLayout>();
            if (!layout) {
                return Misuse("--format needs one of phylip, square, tsv, csv, long" +
                              (text ? ", got '" + *text + "'" : std::string()));
            }
            o.formats.layout = *layout;
        } else if (a == "--decimals" || a == "--threads") {
            const std::optional<std::string> text = takeValue();
            if (!text) {
                return Misuse(a + " needs a number");
            }
            long long value = 0;
            if (!ParseInteger(*text, value)) {
                return Misuse(a + " needs a whole number, got '" + *text + "'");
            }
            if (a == "--decimals") {
                // Checked here, so that the message speaks of the option.
                if (value < 0 || value > kMaxDecimalPlaces) {
                    return Misuse("decimal places must be from 0 to " +
                                  std::to_string(kMaxDecimalPlaces) + ", found " + *text);
                }
                o.settings.decimalPlaces = static_cast<int>(value);
            } else {
                if (value < 1 || value > 4096) {
                    return Misuse("--threads needs a number from 1 to 4096, got '" + *text + "'");
                }
                o.run.threads = static_cast<unsigned>(value);
            }
        } else {
            return Misuse("unknown option '" + a + "'");
        }
        if (attached && !valueTaken) {
            return Misuse("option '" + a + "' takes no value");
        }
    }
    if (o.check && files.size() == 1) {
        o.inFile = files[0];
        return o;
    }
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

std::string CommandLineStatus(const std::string& status) {
    // The advice is always the last sentence; a file name can only come
    // before it.
    const std::size_t advice = status.rfind(". Please ");
    if (advice == std::string::npos || status.find("button", advice) == std::string::npos) {
        return status;
    }
    return status.substr(0, advice + 1);
}

}  // namespace tavlo::cli
