/*
 * Turns counts of differing and compared sites into the text of one matrix cell, padded and
 * followed by a space. AppendMatrixValue() formats each value afresh, while MatrixValueWriter can
 * remember texts by the bits of the proportion. Both go through the same float and the same
 * formatting, so they write the same text.
 */
#include "matrix_value.h"

#include <bit>
#include <cstring>

#include "number_format.h"

namespace tavlo {

namespace {

// The least width of a cell, and whether its text stands at the left; a longer text is not cut.
struct Field {
    int width;
    bool left;
};

Field FieldFor(const ProcessSettings& s) {
    if (s.asSimilarity != 0) {
        return s.asPercent != 0 ? Field{6, false} : Field{3, true};
    }
    return s.asPercent != 0 ? Field{5, false} : Field{3, true};
}

// Rounding to float is part of the result, and equal ratios such as 1/4 and 2/8 share one
// remembered text.
float Proportion(std::uint64_t diffs, std::uint64_t compared) {
    return static_cast<float>(static_cast<double>(diffs) / static_cast<double>(compared));
}

void AppendValue(std::string& out, float p, const ProcessSettings& settings) {
    const double pd = p;
    double value = pd;
    if (settings.asSimilarity != 0) {
        value = settings.asPercent != 0 ? 100.0 - 100.0 * pd : 1.0 - pd;
    } else if (settings.asPercent != 0) {
        value = 100.0 * pd;
    }
    const Field field = FieldFor(settings);
    // `out` may already hold other cells, so only what is added from here is measured and padded:
    // 5.00 in a right-aligned field of 5 gets one space before it.
    const std::size_t start = out.size();
    AppendFixed(out, value, settings.decimalPlaces);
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

}  // namespace

void AppendMatrixValue(std::string& out, std::uint64_t diffs, std::uint64_t compared,
                       const ProcessSettings& settings) {
    if (compared == 0) {
        AppendMissing(out, settings);
        return;
    }
    AppendValue(out, Proportion(diffs, compared), settings);
}

MatrixValueWriter::MatrixValueWriter(const ProcessSettings& settings, std::size_t values)
    : settings_(settings),
      cached_(settings.decimalPlaces + 6 < static_cast<int>(kText) && values >= 4 * kSlots) {
    if (cached_) {
        slots_.resize(kSlots);
    }
}

void MatrixValueWriter::append(std::string& out, std::uint64_t diffs, std::uint64_t compared) {
    if (compared == 0) {
        AppendMissing(out, settings_);
        return;
    }
    const float p = Proportion(diffs, compared);
    // Every so often a short trial tells whether the remembered texts are
    // being reused; where they are not, looking them up only costs time.
    if (++seen_ == kWindow) {
        seen_ = 0;
        hits_ = 0;
        misses_ = 0;
    }
    const bool trial = seen_ < kTrial;
    // After the trial its counts stand until the next window; a tie keeps the lookup.
    if (!cached_ || (!trial && hits_ < misses_)) {
        AppendValue(out, p, settings_);
        return;
    }
    const auto key = std::bit_cast<std::uint32_t>(p);
    // The product wraps at 32 bits and its top 16 are the index, so slots_ must hold 65536
    // entries.
    Slot& slot = slots_[(key * 2654435761U) >> 16];
    // Length 0 marks an unused slot, as a text has at least its closing space. The key cannot mark
    // it, since a proportion of 0 has the key 0.
    const bool hit = slot.length != 0 && slot.key == key;
    if (trial) {
        (hit ? hits_ : misses_) += 1;
    }
    if (!hit) {
        scratch_.clear();
        AppendValue(scratch_, p, settings_);
        // Another proportion with the same index is simply replaced.
        slot.key = key;
        slot.length = static_cast<std::uint8_t>(scratch_.size());
        std::memcpy(slot.text.data(), scratch_.data(), scratch_.size());
    }
    out.append(slot.text.data(), slot.length);
}

}  // namespace tavlo
