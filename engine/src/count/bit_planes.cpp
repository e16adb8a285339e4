/*
 * Turns the cells of an alignment into bit planes in two passes over the matrix. The first pass
 * finds which bytes occur. From them the constructor derives a dense code and the number of
 * planes, which fixes the size of the storage that the second pass fills. Both passes run through
 * kernels picked for the processor, and the plain loops here are the portable choice. Threads
 * share no output: a scan chunk marks its own set, and a row is packed into its own words.
 */
#include "count/bit_planes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "base/parallel_for.h"
#include "count/bit_planes_kernels.h"

namespace tavlo {

namespace {

constexpr std::size_t kRowsPerScan = 16;

using WordCodes = std::array<std::uint8_t, kSitesPerWord>;

// Bit k of the result is the lowest bit of byte k of `v`.
std::uint64_t GatherLowBits(std::uint64_t v) {
    // The mask leaves one bit per byte, at 8k, and the multiplier's bit 56 - 7k carries it to 56 +
    // k. For k = 3, bit 24 times bit 35 gives bit 59, which the shift brings down to 3. No two
    // partial products meet in one position, so no carry disturbs the top byte.
    return ((v & 0x0101010101010101ULL) * 0x0102040810204080ULL) >> 56;
}

// Byte 0 ends up lowest on either byte order, as the site order within a word depends on it;
// `bytes` needs no alignment.
std::uint64_t LoadEight(const std::uint8_t* bytes) {
    std::uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, bytes, sizeof v);
    } else {
        for (unsigned k = 0; k < 8; ++k) {
            v |= std::uint64_t{bytes[k]} << (8 * k);
        }
    }
    return v;
}

// The codes of 64 sites into one word of each plane, `words` apart.
void PackWord(const WordCodes& codes, unsigned planes, std::size_t words, std::uint64_t* out) {
    std::array<std::uint64_t, 8> eights{};
    for (std::size_t g = 0; g < eights.size(); ++g) {
        eights[g] = LoadEight(codes.data() + 8 * g);
    }
    for (unsigned p = 0; p < planes; ++p) {
        std::uint64_t bits = 0;
        for (std::size_t g = 0; g < eights.size(); ++g) {
            // The shift also pulls bits of the next byte into each byte's top, but the gathering
            // masks them off. Group g fills bits 8g to 8g + 7, so site 19 is bit 3 of group 2.
            bits |= GatherLowBits(eights[g] >> p) << (8 * g);
        }
        out[p * words] = bits;
    }
}

}  // namespace

void PackRowPlain(const char* cells, std::size_t sites, const CodeTable& code, unsigned planes,
                  std::size_t stride, std::uint64_t* out) {
    for (std::size_t first = 0, w = 0; first < sites; first += kSitesPerWord, ++w) {
        // Cleared for every word, so that a partial last word is padded with code 0: with 70 sites
        // the second word takes 6 codes and 58 zeros.
        WordCodes codes{};
        const std::size_t n = std::min(kSitesPerWord, sites - first);
        for (std::size_t i = 0; i < n; ++i) {
            codes[i] = code[static_cast<std::uint8_t>(cells[first + i])];
        }
        PackWord(codes, planes, stride, out + w);
    }
}

void PackPlain(const PackJob& job) {
    const std::size_t sites = job.matrix.siteCount();
    const std::size_t rowWords = job.words * job.planes;
    ParallelFor(job.threads, job.matrix.rows(), [&](std::size_t r) {
        PackRowPlain(job.matrix.row(r), sites, job.code, job.planes, job.words,
                     job.out + r * rowWords);
    });
}

void ScanPlain(const SiteMatrix& matrix, std::size_t first, std::size_t last, ByteSet& out) {
    // One table for each of four neighbouring sites keeps the stores apart,
    // which makes the scan about half again as fast.
    std::array<ByteSet, 4> lanes{};
    const std::size_t sites = matrix.siteCount();
    for (std::size_t r = first; r < last; ++r) {
        const char* cells = matrix.row(r);
        std::size_t i = 0;
        for (; i + lanes.size() <= sites; i += lanes.size()) {
            for (std::size_t k = 0; k < lanes.size(); ++k) {
                lanes[k][static_cast<std::uint8_t>(cells[i + k])] = true;
            }
        }
        for (; i < sites; ++i) {
            lanes[0][static_cast<std::uint8_t>(cells[i])] = true;
        }
    }
    for (const ByteSet& lane : lanes) {
        // Marks are added to what `out` already holds.
        for (std::size_t b = 0; b < out.size(); ++b) {
            out[b] = out[b] || lane[b];
        }
    }
}

namespace {

ByteSet BytesInUse(const SiteMatrix& matrix, unsigned threads, ScanFunction scan) {
    const std::size_t rows = matrix.rows();
    // One set per chunk lets the threads mark without a lock; 40 rows give chunks of 16, 16 and 8.
    std::vector<ByteSet> seen((rows + kRowsPerScan - 1) / kRowsPerScan, ByteSet{});
    ParallelFor(threads, seen.size(), [&](std::size_t chunk) {
        scan(matrix, chunk * kRowsPerScan, std::min(rows, (chunk + 1) * kRowsPerScan), seen[chunk]);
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

BitPlanes::BitPlanes(const SiteMatrix& matrix, unsigned threads, InstructionTier widest,
                     std::size_t parallelCells, const CodeTable* bytes) {
    if (matrix.rows() * matrix.siteCount() < parallelCells) {
        threads = 1;
    }
    const PlaneKernels kernels = PickPlaneKernels(widest);
    const ByteSet cells = BytesInUse(matrix, threads, kernels.scan);
    ByteSet used = cells;
    if (bytes != nullptr) {
        used = ByteSet{};
        for (std::size_t b = 0; b < cells.size(); ++b) {
            // Several cell bytes may map to one byte, so a mark already made must survive a later
            // cell that does not occur.
            used[(*bytes)[b]] = used[(*bytes)[b]] || cells[b];
        }
    }
    constexpr auto kGap = static_cast<std::uint8_t>('-');
    hasGaps_ = used[kGap];
    CodeTable code{};
    unsigned values = 0;
    for (std::size_t b = 0; b < used.size(); ++b) {
        if (used[b] && b != kGap) {
            code[b] = static_cast<std::uint8_t>(values++);
        }
    }
    // The gap code needs a value of its own.
    const unsigned codes = values + (hasGaps_ ? 1 : 0);
    // Codes run up to codes - 1, whose bit width is the planes needed. A, C, G, T and '-' make 5
    // codes, so 3 planes with the gap at 7; without '-' they make 4 codes and 2 planes. At least
    // one plane is kept, even for a single value or an empty matrix.
    planes_ = std::max(1U, static_cast<unsigned>(std::bit_width(std::max(1U, codes) - 1)));
    code[kGap] = static_cast<std::uint8_t>((1U << planes_) - 1);

    const std::size_t sites = matrix.siteCount();
    words_ = (sites + kSitesPerWord - 1) / kSitesPerWord;
    bits_ = MakeLargeArray<std::uint64_t>(matrix.rows() * words_ * planes_);
    if (bytes != nullptr) {
        // The codes of the cells as they stand, through the bytes they are
        // read as.
        CodeTable read{};
        for (std::size_t b = 0; b < read.size(); ++b) {
            read[b] = code[(*bytes)[b]];
        }
        code = read;
    }
    // The kernels look up raw cells, so they get `cells` and not the mapped `used`. The job refers
    // to locals of this constructor and must not outlive the call.
    kernels.pack({matrix, code, cells, planes_, words_, threads, bits_.get()});
}

}  // namespace tavlo
