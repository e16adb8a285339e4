/*
 * Writes a matrix as interleaved PHYLIP: a line with the two counts, then blocks of up to 60 sites
 * per taxon, with labels in the first block only. Each line's length is worked out beforehand, so
 * that PutSites() can write straight into space taken from the writer.
 */
#include "interleaved_writer.h"

#include <algorithm>
#include <string>

namespace tavlo {

namespace {

constexpr std::size_t kSitesPerLine = 60;
constexpr std::size_t kSitesPerGroup = 10;

// Sites [first, last) of `row` in groups of 10 from `to`; returns the end.
char* PutSites(char* to, const char* row, const char* reference, std::size_t first,
               std::size_t last, bool dots) {
    // Sites 60 to 85 come out as groups of 10, 10 and 5 with two spaces, 27 characters in all.
    for (std::size_t g = first; g < last; g += kSitesPerGroup) {
        if (g != first) {
            *to++ = ' ';
        }
        const std::size_t end = std::min(last, g + kSitesPerGroup);
        for (std::size_t i = g; i < end; ++i) {
            *to++ = dots && row[i] == reference[i] ? '.' : row[i];
        }
    }
    return to;
}

}  // namespace

void WriteInterleaved(TextWriter& out, const SiteMatrix& matrix, ConversionMode mode) {
    const std::size_t taxa = matrix.rows();
    const std::size_t sites = matrix.siteCount();
    out.write(std::to_string(taxa) + " " + std::to_string(sites));
    out.lineEnd();
    const char* reference = taxa > 0 ? matrix.row(0) : nullptr;
    const bool point = mode == ConversionMode::NormalToPoint;
    // The test for 0 lets the first block run even without sites, so that the labels are still
    // written.
    for (std::size_t first = 0; first == 0 || first < sites; first += kSitesPerLine) {
        if (first != 0) {
            out.lineEnd();
        }
        const std::size_t last = std::min(sites, first + kSitesPerLine);
        // The sites, one space between two groups, and the line end.
        const std::size_t groups = (last - first + kSitesPerGroup - 1) / kSitesPerGroup;
        // Must match what PutSites() and the line end write: 25 sites make 3 groups, so 25 + 2 and
        // the line end.
        const std::size_t room = (last - first) + (groups > 0 ? groups - 1 : 0) + kLineEnd.size();
        for (std::size_t t = 0; t < taxa; ++t) {
            if (first == 0) {
                out.write(matrix.labels[t]);
            }
            // The first row is the reference and is written in full; dotted, it would match itself
            // everywhere.
            char* end = PutSites(out.extend(room), matrix.row(t), reference, first, last,
                                 point && t > 0);
            std::copy(kLineEnd.begin(), kLineEnd.end(), end);
            out.commit();
        }
    }
}

}  // namespace tavlo
