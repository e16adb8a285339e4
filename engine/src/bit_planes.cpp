#include "bit_planes.h"

#include <algorithm>
#include <array>
#include <bit>

#include "parallel_for.h"

namespace tavlo {

namespace {

constexpr std::size_t kSitesPerWord = 64;
constexpr std::size_t kRowsPerScan = 16;
constexpr std::uint8_t kGapFlag = 0x80;

using ByteSet = std::array<bool, 256>;

// Bit k of the result is the lowest bit of byte k of `v`.
std::uint64_t GatherLowBits(std::uint64_t v) {
    return ((v & 0x0101010101010101ULL) * 0x0102040810204080ULL) >> 56;
}

using CodeTable = std::array<std::uint8_t, 256>;

// The codes of eight sites, site k in byte k; sites from `sites` on get code
// 0 without the gap flag, which leaves their bits zero in every plane.
std::uint64_t EightCodes(const char* cells, std::size_t first, std::size_t sites,
                         const CodeTable& code) {
    std::uint64_t v = 0;
    const std::size_t n = first >= sites ? 0 : std::min<std::size_t>(8, sites - first);
    for (std::size_t k = 0; k < n; ++k) {
        v |= std::uint64_t{code[static_cast<std::uint8_t>(cells[first + k])]} << (8 * k);
    }
    return v;
}

void PackRow(const char* cells, std::size_t sites, const CodeTable& code, unsigned valuePlanes,
             std::size_t words, std::uint64_t* out) {
    for (std::size_t w = 0; w < words; ++w) {
        std::array<std::uint64_t, BitPlanes::kMaxPlanes> planes{};
        for (std::size_t g = 0; g < kSitesPerWord / 8; ++g) {
            const std::uint64_t eight = EightCodes(cells, w * kSitesPerWord + 8 * g, sites, code);
            for (unsigned p = 0; p < valuePlanes; ++p) {
                planes[p] |= GatherLowBits(eight >> p) << (8 * g);
            }
            planes[valuePlanes] |= GatherLowBits(eight >> 7) << (8 * g);
        }
        for (unsigned p = 0; p <= valuePlanes; ++p) {
            out[p * words + w] = planes[p];
        }
    }
}

ByteSet BytesInUse(const SiteMatrix& matrix, unsigned threads) {
    const std::size_t rows = matrix.rows();
    const std::size_t sites = matrix.siteCount();
    std::vector<ByteSet> seen((rows + kRowsPerScan - 1) / kRowsPerScan, ByteSet{});
    ParallelFor(threads, seen.size(), [&](std::size_t chunk) {
        ByteSet& mine = seen[chunk];
        const std::size_t end = std::min(rows, (chunk + 1) * kRowsPerScan);
        for (std::size_t r = chunk * kRowsPerScan; r < end; ++r) {
            const char* cells = matrix.row(r);
            for (std::size_t i = 0; i < sites; ++i) {
                mine[static_cast<std::uint8_t>(cells[i])] = true;
            }
        }
    });
    ByteSet all{};
    for (const ByteSet& part : seen) {
        for (std::size_t b = 0; b < all.size(); ++b) {
            all[b] = all[b] || part[b];
        }
    }
    return all;
}

}  // namespace

BitPlanes::BitPlanes(const SiteMatrix& matrix, unsigned threads) {
    const ByteSet used = BytesInUse(matrix, threads);
    CodeTable code{};
    unsigned values = 0;
    for (std::size_t b = 0; b < used.size(); ++b) {
        if (b == static_cast<std::uint8_t>('-')) {
            code[b] = kGapFlag;
        } else if (used[b]) {
            code[b] = static_cast<std::uint8_t>(values++);
        }
    }
    const unsigned valuePlanes = values <= 1 ? 0 : std::bit_width(values - 1);
    if (valuePlanes + 1 > kMaxPlanes) {
        return;
    }
    planes_ = valuePlanes + 1;
    const std::size_t sites = matrix.siteCount();
    words_ = (sites + kSitesPerWord - 1) / kSitesPerWord;
    bits_.assign(matrix.rows() * words_ * planes_, 0);

    ParallelFor(threads, matrix.rows(), [&](std::size_t r) {
        PackRow(matrix.row(r), sites, code, valuePlanes, words_,
                bits_.data() + r * words_ * planes_);
    });
}

}  // namespace tavlo
