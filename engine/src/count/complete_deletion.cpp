#include "count/complete_deletion.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/parallel_for.h"
#include "count/site_rules.h"

namespace tavlo {

namespace {

// Sites are looked at in slices, each slice across every row, so that the
// threads share no counter.
constexpr std::size_t kSitesPerSlice = 4096;

}  // namespace

std::size_t DeleteIncompleteSites(SiteMatrix& matrix, const SiteRules& rules, bool protein,
                                  unsigned threads) {
    const std::size_t sites = matrix.siteCount();
    const std::size_t rows = matrix.rows();
    if (rules.drop == SiteDrop::None || sites == 0 || rows < 2) {
        return 0;
    }
    const CodeTable code = SiteCode(rules, protein);
    // Under AnyGap and NonAcgt a taxon drops a site alone; under BothGaps it
    // takes two, and under Ambiguous a mark alone or two gaps.
    const bool gapAlone = rules.drop == SiteDrop::AnyGap || rules.drop == SiteDrop::NonAcgt;
    const bool marks = rules.drop == SiteDrop::Ambiguous;
    std::vector<std::uint8_t> deleted(sites, 0);
    const std::size_t slices = (sites + kSitesPerSlice - 1) / kSitesPerSlice;
    threads = ResolveThreads(threads);
    ParallelFor(threads, slices, [&](std::size_t slice) {
        const std::size_t from = slice * kSitesPerSlice;
        const std::size_t to = std::min(sites, from + kSitesPerSlice);
        std::vector<std::uint8_t> gaps(to - from, 0);
        for (std::size_t r = 0; r < rows; ++r) {
            const char* row = matrix.row(r);
            for (std::size_t s = from; s < to; ++s) {
                const std::uint8_t c = code[static_cast<std::uint8_t>(row[s])];
                if (c == '-') {
                    gaps[s - from] = static_cast<std::uint8_t>(std::min(2, gaps[s - from] + 1));
                } else if (marks && c == static_cast<std::uint8_t>(kAmbiguousMark)) {
                    deleted[s] = 1;
                }
            }
        }
        for (std::size_t s = from; s < to; ++s) {
            deleted[s] = deleted[s] || gaps[s - from] >= (gapAlone ? 1 : 2) ? 1 : 0;
        }
    });
    std::vector<std::size_t> kept;
    kept.reserve(sites);
    for (std::size_t s = 0; s < sites; ++s) {
        if (deleted[s] == 0) {
            kept.push_back(s);
        }
    }
    if (kept.size() == sites) {
        return 0;
    }
    // Each kept site moves to a place at or before its own, in order, so
    // every row closes up in place.
    ParallelFor(threads, rows, [&](std::size_t r) {
        char* row = matrix.row(r);
        for (std::size_t k = 0; k < kept.size(); ++k) {
            row[k] = row[kept[k]];
        }
    });
    matrix.setSiteCount(kept.size());
    return sites - kept.size();
}

}  // namespace tavlo
