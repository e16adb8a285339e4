// Arbitrary text through the parsers that turn a typed number into the
// decimal places: tavlo-process's --decimals and, when the dialog is built,
// the dialog's integer entry. Neither may crash; every number either parser
// accepts must be the number written, clamped to int; the two agree on plain
// signed digits; and the engine takes or refuses the result by its range
// alone.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "options.h"
#include "tavlo/tavlo.h"

#ifdef TAVLO_FUZZ_DIALOG_ENTRY
#include <QString>

#include "platform/data_exchange.h"
#endif

namespace {

void Check(bool holds, const char* what, std::string_view text) {
    if (!holds) {
        std::fprintf(stderr, "property violated: %s for '%.*s'\n", what,
                     static_cast<int>(text.size()), text.data());
        std::abort();
    }
}

// The value of [+-]digits clamped to int, or false for anything else.
bool PlainSignedDigits(std::string_view text, long long& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) {
        return false;
    }
    long long magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        magnitude = std::min<long long>(magnitude * 10 + (text[i] - '0'), 1LL << 40);
    }
    value = std::clamp<long long>(negative ? -magnitude : magnitude, INT_MIN, INT_MAX);
    return true;
}

void CheckEngineRange(int decimals, std::string_view text) {
    tavlo::ProcessSettings settings;
    settings.decimalPlaces = decimals;
    const tavlo::ProcessResult result = tavlo::ProcessRun(
        "/nonexistent/tavlo-fuzz/in", "/nonexistent/out", "/nonexistent/dist", settings);
    const bool refusedForDecimals =
        result.outcome.kind == tavlo::StatusKind::DecimalPlacesOutOfRange;
    Check(refusedForDecimals == (decimals < 0 || decimals > tavlo::kMaxDecimalPlaces),
          "the engine refuses exactly the decimals outside its range", text);
}

int CheckCommandLine(std::string_view text) {
    const std::vector<std::string> args = {"--decimals", std::string(text), "in", "out", "dist"};
    const tavlo::cli::Options o = tavlo::cli::ParseOptions(args);
    long long expected = 0;
    const bool plain = PlainSignedDigits(text, expected);
    // Out of range is misuse of the option on the command line.
    const bool taken = plain && expected >= 0 && expected <= tavlo::kMaxDecimalPlaces;
    Check(o.action ==
              (taken ? tavlo::cli::Options::Action::Run : tavlo::cli::Options::Action::Misuse),
          "--decimals takes signed digits from 0 to the maximum and nothing else", text);
    if (plain) {
        CheckEngineRange(static_cast<int>(expected), text);
    }
    if (taken) {
        Check(o.settings.decimalPlaces == expected, "--decimals reads the number written", text);
        Check(o.inFile == "in" && o.outFile == "out" && o.pdistFile == "dist",
              "the file names follow the number", text);
    }
    return o.settings.decimalPlaces;
}

#ifdef TAVLO_FUZZ_DIALOG_ENTRY
void CheckDialogEntry(std::string_view text, const std::uint8_t* data, std::size_t size) {
    // As Latin-1 text, to compare with the command line.
    int value = 0;
    const std::string latin =
        QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())).toStdString();
    const bool accepted = ParseDialogInteger(latin, value);
    long long expected = 0;
    if (accepted) {
        std::string trimmed(text.substr(0, 31));
        trimmed.erase(0, trimmed.find_first_not_of(" \t"));
        trimmed.erase(trimmed.find_last_not_of(" \t") + 1);
        Check(PlainSignedDigits(trimmed, expected) && value == expected,
              "the dialog reads the number written, between blanks", text);
        CheckEngineRange(value, text);
    } else if (text.size() <= 31 && PlainSignedDigits(text, expected) && expected != 0) {
        Check(false, "the dialog takes plain signed digits", text);
    }

    // As raw bytes, broken UTF-8 and all, and as UTF-16 code units,
    // surrogates and all, for the checks on any text.
    int ignored = 0;
    ParseDialogInteger(std::string(text), ignored);
    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    ParseDialogInteger(
        QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())).toStdString(),
        ignored);

    // Every int, written out, reads back as itself.
    if (size >= 4) {
        const auto written = static_cast<std::int32_t>(static_cast<std::uint32_t>(data[0]) |
                                                       (static_cast<std::uint32_t>(data[1]) << 8) |
                                                       (static_cast<std::uint32_t>(data[2]) << 16) |
                                                       (static_cast<std::uint32_t>(data[3]) << 24));
        int read = 0;
        Check(ParseDialogInteger(std::to_string(written), read) && read == written,
              "an int written out reads back", text);
    }
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckCommandLine(text);
#ifdef TAVLO_FUZZ_DIALOG_ENTRY
    CheckDialogEntry(text, data, size);
#endif
    return 0;
}
