#include "options.h"

#include <charconv>
#include <climits>

namespace tavlo::cli {

const char* const kUsage =
    "Usage: tavlo-process [OPTIONS] IN OUT PDIST\n"
    "\n"
    "Converts the PHYLIP interleaved alignment IN between its normal and point form\n"
    "into OUT, and writes the lower-triangular p-distance matrix to PDIST and the\n"
    "counts behind every value to PDIST_stat.txt.\n"
    "\n"
    "Options:\n"
    "  --to-normal      convert point form to normal form (the default)\n"
    "  --to-point       convert normal form to point form\n"
    "  --percent        write values as percentages\n"
    "  --similarity     write similarities (1 - p) instead of distances\n"
    "  --decimals N     decimal places of the values, 0 to 507 (default 4)\n"
    "  --threads N      threads for the distance count (default: all cores)\n"
    "  --help           show this text\n"
    "  --version        show the version\n"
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
        const std::string& a = args[i];
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            files.push_back(a);
        } else if (a == "--") {
            optionsEnded = true;
        } else if (a == "--help" || a == "-h") {
            o.action = Options::Action::Help;
            return o;
        } else if (a == "--version") {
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
        } else if (a == "--decimals" || a == "--threads") {
            if (i + 1 == args.size()) {
                return Misuse(a + " needs a number");
            }
            long long value = 0;
            if (!ParseInteger(args[++i], value)) {
                return Misuse(a + " needs a whole number, got '" + args[i] + "'");
            }
            if (a == "--decimals") {
                o.settings.decimalPlaces = static_cast<int>(
                    value < INT_MIN ? INT_MIN : (value > INT_MAX ? INT_MAX : value));
            } else {
                if (value < 1 || value > 4096) {
                    return Misuse("--threads needs a number from 1 to 4096, got '" + args[i] + "'");
                }
                o.run.threads = static_cast<unsigned>(value);
            }
        } else {
            return Misuse("unknown option '" + a + "'");
        }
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

}  // namespace tavlo::cli
