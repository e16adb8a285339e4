#include "output/matrix_value.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "count/distance_model.h"
#include "output/rounding_shortcuts.h"

namespace tavlo {

namespace {

struct Field {
    int width;
    bool left;
};

Field FieldFor(const ProcessSettings& s) {
    if (s.asSimilarity) {
        return s.asPercent ? Field{6, false} : Field{3, true};
    }
    return s.asPercent ? Field{5, false} : Field{3, true};
}

// The p-distance as stored matrix files hold it, in single precision.
float Proportion(std::uint64_t diffs, std::uint64_t compared) {
    return static_cast<float>(static_cast<double>(diffs) / static_cast<double>(compared));
}

double WholeProportion(std::uint64_t diffs, std::uint64_t compared) {
    return static_cast<double>(diffs) / static_cast<double>(compared);
}

// `p` is a single-precision p widened, a double p, or a corrected distance.
double FormValue(double p, const ProcessSettings& settings) {
    if (settings.asSimilarity) {
        return settings.asPercent ? 100.0 - 100.0 * p : 1.0 - p;
    }
    return settings.asPercent ? 100.0 * p : p;
}

}  // namespace

double MatrixValueOf(std::uint64_t diffs, std::uint64_t compared, const ProcessSettings& settings) {
    if (compared == 0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return FormValue(PairValue({diffs, compared}, DistanceModel::P, settings.precision), settings);
}

namespace {

void AppendValue(std::string& out, double p, const ProcessSettings& settings) {
    const Field field = FieldFor(settings);
    const std::size_t start = out.size();
    AppendFixed(out, FormValue(p, settings), settings.decimalPlaces);
    const std::size_t length = out.size() - start;
    const auto width = static_cast<std::size_t>(field.width);
    if (length < width) {
        if (field.left) {
            out.append(width - length, ' ');
        } else {
            out.insert(start, width - length, ' ');
        }
    }
    out.push_back(' ');
}

void AppendMissing(std::string& out, const ProcessSettings& settings) {
    const Field field = FieldFor(settings);
    AppendPadded(out, kMissingValue, field.width, field.left);
    out.push_back(' ');
}

constexpr std::array<char, 8> kSpaces = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// A value that RoundFixed leaves to the slow path.
constexpr std::uint64_t kSlow = ~std::uint64_t{0};

// The values of `n` pairs x 10^N, rounded, or kSlow. All the numbers of a
// stretch come before any text: each is a long chain of arithmetic, and the
// place of each text waits for the length of the one before.
template <int N>
void RoundStretch(const PairCount* pairs, std::size_t n, const ProcessSettings& settings,
                  DistanceModel model, std::uint64_t* rounded) {
    if (model != DistanceModel::P) {
        for (std::size_t k = 0; k < n; ++k) {
            const double d = CorrectedDistance(pairs[k], model, settings.gamma);
            std::uint64_t r = kSlow;
            if (std::isnan(d) || !RoundFixed(FormValue(d, settings), N, r)) {
                r = kSlow;
            }
            rounded[k] = r;
        }
        return;
    }
    if (settings.precision == ValuePrecision::Double) {
        for (std::size_t k = 0; k < n; ++k) {
            const PairCount& c = pairs[k];
            std::uint64_t r = kSlow;
            if (c.compared == 0 ||
                !RoundFixed(FormValue(WholeProportion(c.diffs, c.compared), settings), N, r)) {
                r = kSlow;
            }
            rounded[k] = r;
        }
        return;
    }
    for (std::size_t k = 0; k < n; ++k) {
        const PairCount& c = pairs[k];
        std::uint64_t r = kSlow;
        if (c.compared == 0 ||
            !RoundFixed(FormValue(Proportion(c.diffs, c.compared), settings), N, r)) {
            r = kSlow;
        }
        rounded[k] = r;
    }
}

// The text, then up to 8 spaces stored at once past it or before it.
template <int N>
constexpr std::size_t kFieldRoom = static_cast<std::size_t>(N) + 5 + 8 + 1;

// Writes `rounded` / 10^N in its field of `width` and a space; writes at
// most kFieldRoom<N> characters and returns the end.
template <int N>
char* WriteField(char* at, std::uint64_t rounded, std::ptrdiff_t width, bool left) {
    if (left) {
        char* end = WriteRounded<N>(at, rounded);
        std::memcpy(end, kSpaces.data(), kSpaces.size());
        return end + std::max<std::ptrdiff_t>(width - (end - at), 0) + 1;
    }
    // The length is known before the text, so that the text is written
    // once, in its place.
    const std::ptrdiff_t pad = std::max<std::ptrdiff_t>(width - RoundedLength<N>(rounded), 0);
    std::memcpy(at, kSpaces.data(), kSpaces.size());
    char* end = WriteRounded<N>(at + pad, rounded);
    *end = ' ';
    return end + 1;
}

}  // namespace

void AppendMatrixValue(std::string& out, std::uint64_t diffs, std::uint64_t compared,
                       const ProcessSettings& settings) {
    if (compared == 0) {
        AppendMissing(out, settings);
        return;
    }
    AppendValue(out, PairValue({diffs, compared}, DistanceModel::P, settings.precision), settings);
}

void AppendDifferences(std::string& out, const PairCount& pair) {
    const std::size_t start = out.size();
    AppendCount(out, pair.diffs, 0);
    const std::size_t length = out.size() - start;
    // The field of a proportion at 0 decimals, so that the lower triangle
    // lines up as it does for small values.
    out.append(length < 3 ? 3 - length + 1 : 1, ' ');
}

void AppendPairValue(std::string& out, const PairCount& pair, const ProcessSettings& settings,
                     DistanceModel model) {
    if (settings.value == PairValueKind::Differences) {
        AppendDifferences(out, pair);
        return;
    }
    if (model == DistanceModel::P) {
        AppendMatrixValue(out, pair.diffs, pair.compared, settings);
        return;
    }
    const double d = CorrectedDistance(pair, model, settings.gamma);
    if (std::isnan(d)) {
        AppendMissing(out, settings);
        return;
    }
    AppendValue(out, d, settings);
}

template <int N>
void MatrixValueWriter::WriteRow(MatrixValueWriter& w, TextCursor& out, const PairCount* pairs,
                                 std::size_t count) {
    // Copies, as every character written might alias the writer's members.
    const ProcessSettings settings = w.settings_;
    const DistanceModel model = w.model_;
    const std::ptrdiff_t width = w.width_;
    const bool left = w.left_;
    std::array<std::uint64_t, 64> rounded{};
    char* at = out.room(kFieldRoom<N>);
    for (std::size_t from = 0; from < count; from += rounded.size()) {
        const std::size_t n = std::min(rounded.size(), count - from);
        RoundStretch<N>(pairs + from, n, settings, model, rounded.data());
        for (std::size_t k = 0; k < n; ++k) {
            if (rounded[k] == kSlow) {
                out.advanceTo(at);
                w.scratch_.clear();
                w.appendSlowly(w.scratch_, pairs[from + k]);
                out.append(w.scratch_);
                at = out.room(kFieldRoom<N>);
                continue;
            }
            at = WriteField<N>(out.roomAt(at, kFieldRoom<N>), rounded[k], width, left);
        }
    }
    out.advanceTo(at);
}

MatrixValueWriter::MatrixValueWriter(const ProcessSettings& settings, DistanceModel model)
    : settings_(settings),
      model_(model),
      width_(FieldFor(settings).width),
      left_(FieldFor(settings).left),
      valueRoom_(static_cast<std::size_t>(std::max(settings.decimalPlaces, 0)) + 7),
      writeRow_(nullptr) {
    static constexpr auto kFastRows = []<std::size_t... N>(std::index_sequence<N...>) {
        return std::array<RowWriter, sizeof...(N)>{&WriteRow<static_cast<int>(N)>...};
    }
    (std::make_index_sequence<static_cast<std::size_t>(kMaxRoundedDecimals) + 1>());
    // Differences are written the plain way: their own branch, whatever the
    // decimals.
    if (settings.value == PairValueKind::Model && settings.decimalPlaces >= 0 &&
        settings.decimalPlaces <= kMaxRoundedDecimals) {
        writeRow_ = kFastRows[static_cast<std::size_t>(settings.decimalPlaces)];
    }
}

void MatrixValueWriter::appendRow(std::string& out, const PairCount* pairs, std::size_t count) {
    // Room for every value of a row, and for one value written in place
    // before its length is known.
    if (writeRow_ == nullptr) {
        for (std::size_t i = 0; i < count; ++i) {
            appendSlowly(out, pairs[i]);
        }
        return;
    }
    TextCursor text(out, count * valueRoom_ + valueRoom_ + 16);
    writeRow_(*this, text, pairs, count);
}

void MatrixValueWriter::append(std::string& out, std::uint64_t diffs, std::uint64_t compared) {
    const PairCount pair{diffs, compared};
    appendRow(out, &pair, 1);
}

void MatrixValueWriter::appendSlowly(std::string& out, const PairCount& pair) {
    AppendPairValue(out, pair, settings_, model_);
}

}  // namespace tavlo
