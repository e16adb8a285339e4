/*
 * Writes a '>' line per taxon and then its matrix row cut into lines, comparing each site with row
 * 0 on the way out when dots are wanted.
 */
#include "convert/fasta_writer.h"

#include <algorithm>

namespace tavlo {

namespace {

constexpr std::size_t kSitesPerLine = 60;

}  // namespace

void WriteFasta(TextWriter& out, const SiteMatrix& matrix, ConversionMode mode) {
    const std::size_t sites = matrix.siteCount();
    const bool point = mode == ConversionMode::NormalToPoint;
    const char* reference = matrix.rows() > 0 ? matrix.row(0) : nullptr;
    for (std::size_t t = 0; t < matrix.rows(); ++t) {
        out.write(">");
        out.write(matrix.name(t));
        out.lineEnd();
        const char* row = matrix.row(t);
        for (std::size_t first = 0; first < sites; first += kSitesPerLine) {
            // 130 sites give lines of 60, 60 and 10; zero sites leave the name line alone.
            const std::size_t n = std::min(kSitesPerLine, sites - first);
            char* to = out.extend(n);
            for (std::size_t i = 0; i < n; ++i) {
                const char c = row[first + i];
                // Without t > 0 the first taxon would match itself everywhere and become all dots.
                to[i] = point && t > 0 && c == reference[first + i] ? '.' : c;
            }
            out.commit();
            out.lineEnd();
        }
    }
}

}  // namespace tavlo
