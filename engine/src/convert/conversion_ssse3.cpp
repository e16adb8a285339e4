// The conversion sixteen characters a step, with SSSE3 byte shuffles.
#include "convert/conversion_ssse3.h"

namespace tavlo {

namespace {

template <ConversionMode kMode, bool kFeedsReference>
struct Sixteen {
    [[gnu::target("ssse3,popcnt")]] static std::size_t Run(const ConversionSpan& s) {
        std::size_t index = s.index;
        std::size_t p = s.from;
        for (; p + 16 <= s.to; p += 16) {
            index = ConvertSixteen<kMode, kFeedsReference>(s.x, s.r, s.y, p, 0xFFFFU, s.row, s.row0,
                                                           index);
        }
        // With 35 characters from 0, two steps reach p = 32; given row room, the last step rereads
        // 19 to 34 and collects only 32 to 34.
        return ConvertLastFew<kMode, kFeedsReference>(s, p, index);
    }
};

}  // namespace

std::size_t ConvertSsse3(ConversionMode mode, const ConversionSpan& span) {
    // ConvertLastFew steps back to span.to - 16, which would fall before a shorter span's start.
    if (span.to - span.from < 16) {
        return ConvertPlain(mode, span);
    }
    return RunLoop<Sixteen>(mode, span);
}

}  // namespace tavlo
