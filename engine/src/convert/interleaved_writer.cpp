/*
 * Lays the matrix out as a line of counts and then blocks of up to 60 sites per taxon.
 * WriteInterleaved chains the header and the full range of blocks. WriteInterleavedBlocks derives
 * positions, labels and separators from the block number alone, so adjoining ranges written in
 * order give the same text as one call.
 */
#include "convert/interleaved_writer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/point_form.h"

namespace tavlo {

namespace {

constexpr std::size_t kSitesPerLine = 60;
constexpr std::size_t kSitesPerGroup = 10;

// The `n` sites from `sites` in groups of 10 from `to`; returns the end.
char* PutSites(char* to, const char* sites, std::size_t n) {
    for (std::size_t g = 0; g < n; g += kSitesPerGroup) {
        if (g != 0) {
            *to++ = ' ';
        }
        const std::size_t part = std::min(kSitesPerGroup, n - g);
        std::memcpy(to, sites + g, part);
        to += part;
    }
    return to;
}

}  // namespace

std::size_t InterleavedBlocks(const SiteMatrix& matrix) {
    const std::size_t sites = matrix.siteCount();
    // Rounds up: 61 sites make two blocks. Zero sites still make one, since the labels are written
    // only in block 0.
    return sites == 0 ? 1 : (sites + kSitesPerLine - 1) / kSitesPerLine;
}

void WriteInterleavedHeader(TextWriter& out, const SiteMatrix& matrix) {
    out.write(std::to_string(matrix.rows()) + " " + std::to_string(matrix.siteCount()));
    out.lineEnd();
}

// Keep endBlock within InterleavedBlocks(matrix): for a block starting past the last site, `last -
// first` would wrap around.
void WriteInterleavedBlocks(TextWriter& out, const SiteMatrix& matrix, ConversionMode mode,
                            std::size_t firstBlock, std::size_t endBlock) {
    const std::size_t taxa = matrix.rows();
    const std::size_t sites = matrix.siteCount();
    const char* reference = taxa > 0 ? matrix.row(0) : nullptr;
    const bool point = mode == ConversionMode::NormalToPoint;
    char dotted[kSitesPerLine];
    for (std::size_t block = firstBlock; block < endBlock; ++block) {
        const std::size_t first = block * kSitesPerLine;
        // The empty line precedes every block but block 0, so a later range brings its own
        // separator.
        if (first != 0) {
            out.lineEnd();
        }
        const std::size_t last = std::min(sites, first + kSitesPerLine);
        // The sites, one space between two groups, and the line end.
        const std::size_t groups = (last - first + kSitesPerGroup - 1) / kSitesPerGroup;
        // 25 sites make 3 groups and take 25 + 2 characters plus the line end. The check on groups
        // keeps 0 - 1 from wrapping.
        const std::size_t room = (last - first) + (groups > 0 ? groups - 1 : 0) + kLineEnd.size();
        for (std::size_t t = 0; t < taxa; ++t) {
            if (first == 0) {
                out.write(matrix.labels[t]);
            }
            // From here `sites` is this row's pointer and hides the count above.
            const char* sites = matrix.row(t) + first;
            if (point && t > 0) {
                MarkAgreements(sites, reference + first, dotted, 0, last - first);
                sites = dotted;
            }
            char* end = PutSites(out.extend(room), sites, last - first);
            std::copy(kLineEnd.begin(), kLineEnd.end(), end);
            out.commit();
        }
    }
}

void WriteInterleaved(TextWriter& out, const SiteMatrix& matrix, ConversionMode mode) {
    WriteInterleavedHeader(out, matrix);
    WriteInterleavedBlocks(out, matrix, mode, 0, InterleavedBlocks(matrix));
}

}  // namespace tavlo
