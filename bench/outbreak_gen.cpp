#include "outbreak_gen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#ifdef TAVLO_HAVE_ZLIB
#include <zlib.h>
#endif

namespace tavlo::bench {

namespace {

// SplitMix64: fast, and the same sequence on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // A value in [0, n).
    std::uint64_t below(std::uint64_t n) { return next() % n; }
    // A value in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // Knuth's count of arrivals; means are small here, so few draws.
    unsigned poisson(double mean) {
        const double limit = std::exp(-mean);
        unsigned k = 0;
        for (double p = unit(); p > limit; p *= unit()) {
            ++k;
        }
        return k;
    }

private:
    std::uint64_t state_;
};

constexpr char kBases[] = "ACGT";
// Substitutions a copy gains over its parent: with this mean, two genomes
// of 100,000 differ at about 40 sites, and a third of copies equal their
// parent.
constexpr double kSubstitutionMean = 1.0;
constexpr unsigned kDeletionPercent = 2;  // of copies, gaining a deletion of 1 to 30 sites
constexpr unsigned kMaxDeletion = 30;
constexpr unsigned kDropoutPercent = 15;   // of genomes, with 1 to 3 runs of N of 50 to 500 sites
constexpr unsigned kAmbiguousPercent = 2;  // of genomes, with 1 to 8 single N or ambiguity codes
constexpr char kAmbiguous[] = "NRYKMSW";
// About 2 MB of records a batch: large writes, few batches in flight.
constexpr std::size_t kBatchBytes = std::size_t{2} << 20;
// With four letters, zlib's chains of earlier three-letter strings fill so
// fast that only from level 8 on does its search reach back one record (the
// genome before, nearly the same): 60 times smaller than level 1, at half
// its speed. Records beyond zlib's window gain nothing from the search.
int GzipLevel(std::size_t recordBytes) { return recordBytes < 32000 ? 8 : 1; }

unsigned BaseCode(char c) {
    switch (c) {
        case 'A':
            return 0;
        case 'C':
            return 1;
        case 'G':
            return 2;
        default:
            return 3;
    }
}

int NameOf(std::size_t g, char* out, std::size_t size) {
    return std::snprintf(out, size, ">g%07zu\n", g + 1);
}

// Turns [start, start + length) into `c`, leaving gaps: a sequencing dropout
// over a deletion still reads as the deletion.
void Cover(char* sites, std::size_t start, std::size_t length, char c) {
    for (char* p = sites + start; p != sites + start + length; ++p) {
        if (*p != '-') {
            *p = c;
        }
    }
}

}  // namespace

Outbreak::Outbreak(const OutbreakShape& shape) : seed_(shape.seed) {
    if (shape.genomes == 0 || shape.genomes > UINT32_MAX || shape.sites == 0 ||
        shape.sites > UINT32_MAX) {
        throw std::invalid_argument("genome and site counts must be from 1 to 4294967295");
    }
    Random random(shape.seed);
    root_.resize(shape.sites);
    for (char& c : root_) {
        c = kBases[random.below(4)];
    }
    parent_.resize(shape.genomes);
    firstEvent_.reserve(shape.genomes + 1);
    firstEvent_.push_back(0);
    firstEvent_.push_back(0);
    events_.reserve(static_cast<std::size_t>(shape.genomes * (kSubstitutionMean + 0.1)));
    const std::uint64_t sites = shape.sites;
    for (std::uint64_t g = 1; g < shape.genomes; ++g) {
        // The parent lies g * u^3 genomes back (u uniform): mostly a recent
        // genome, so that lineages form clades and grow deep.
        const double u = random.unit();
        const auto back = static_cast<std::uint64_t>(static_cast<double>(g) * u * u * u);
        parent_[g] = static_cast<std::uint32_t>(g - 1 - std::min(back, g - 1));
        for (unsigned k = random.poisson(kSubstitutionMean); k > 0; --k) {
            const auto site = static_cast<std::uint32_t>(random.below(sites));
            events_.push_back({site, 0, static_cast<std::uint8_t>(1 + random.below(3))});
        }
        if (random.below(100) < kDeletionPercent) {
            const std::uint64_t length =
                std::min<std::uint64_t>(sites, 1 + random.below(kMaxDeletion));
            const auto site = static_cast<std::uint32_t>(random.below(sites - length + 1));
            events_.push_back({site, static_cast<std::uint16_t>(length), 0});
        }
        firstEvent_.push_back(events_.size());
    }
}

std::size_t Outbreak::recordSize(std::size_t g) const {
    char name[32];
    return static_cast<std::size_t>(NameOf(g, name, sizeof name)) + root_.size() + 1;
}

void Outbreak::writeRecord(std::size_t g, char* out, std::vector<std::uint32_t>& chain) const {
    char name[32];
    const auto nameLength = static_cast<std::size_t>(NameOf(g, name, sizeof name));
    std::memcpy(out, name, nameLength);
    char* sites = out + nameLength;
    std::memcpy(sites, root_.data(), root_.size());
    sites[root_.size()] = '\n';

    // Events from the root down, so that a later one overrides an earlier
    // one at the same site, and a deleted site stays deleted.
    chain.clear();
    for (std::size_t a = g; a != 0; a = parent_[a]) {
        chain.push_back(static_cast<std::uint32_t>(a));
    }
    std::reverse(chain.begin(), chain.end());
    for (const std::uint32_t a : chain) {
        for (std::uint64_t e = firstEvent_[a]; e != firstEvent_[a + 1]; ++e) {
            const Event& event = events_[e];
            if (event.deletion != 0) {
                std::memset(sites + event.site, '-', event.deletion);
            } else if (sites[event.site] != '-') {
                sites[event.site] = kBases[(BaseCode(sites[event.site]) + event.shift) & 3];
            }
        }
    }
    if (g == 0) {
        return;  // the root reads cleanly
    }

    // Dropouts and ambiguity belong to one sequencing run: drawn for this
    // genome alone, never passed on.
    Random random(seed_ ^ ((g + 1) * 0xD1B54A32D192ED03ULL));
    const std::size_t length = root_.size();
    if (random.below(100) < kDropoutPercent) {
        for (std::uint64_t runs = 1 + random.below(3); runs > 0; --runs) {
            const std::size_t run = std::min<std::size_t>(length, 50 + random.below(451));
            Cover(sites, random.below(length - run + 1), run, 'N');
        }
    }
    if (random.below(100) < kAmbiguousPercent) {
        for (std::uint64_t n = 1 + random.below(8); n > 0; --n) {
            Cover(sites, random.below(length), 1, kAmbiguous[random.below(sizeof kAmbiguous - 1)]);
        }
    }
}

namespace {

bool WriteAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// One batch of records on its way: rendered (and packed) by a worker, then
// written by the caller's thread in batch order.
struct Slot {
    std::vector<char> plain;
    std::vector<unsigned char> packed;
    std::size_t size = 0;
    std::uint64_t batch = 0;  // the batch this slot holds or waits for
    bool ready = false;
};

}  // namespace

std::string WriteOutbreak(const Outbreak& outbreak, int fd, bool gzip, unsigned threads) {
#ifndef TAVLO_HAVE_ZLIB
    if (gzip) {
        return "this build writes no gzip (it was built without zlib)";
    }
#endif
#ifdef F_SETPIPE_SZ
    // A larger pipe means fewer wake-ups of the reader and of this writer.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
        ::fcntl(fd, F_SETPIPE_SZ, 1 << 20);
    }
#endif
    threads = std::max(1U, threads);
    const std::size_t genomes = outbreak.genomes();
    // The batches depend on the site count only, so that gzip members, and
    // so the bytes, are the same on any number of threads.
    const std::size_t perBatch = std::max<std::size_t>(1, kBatchBytes / (outbreak.sites() + 16));
    const std::size_t batches = (genomes + perBatch - 1) / perBatch;
    std::vector<Slot> slots(std::min<std::size_t>(batches, std::size_t{2} * threads));
    for (std::size_t s = 0; s < slots.size(); ++s) {
        slots[s].batch = s;
    }

    std::mutex mutex;
    std::condition_variable readyChanged;
    std::condition_variable freed;
    std::atomic<std::size_t> next{0};
    bool stop = false;
    std::string failure;

    const auto work = [&] {
        std::vector<std::uint32_t> chain;
#ifdef TAVLO_HAVE_ZLIB
        z_stream z{};
        if (gzip && deflateInit2(&z, GzipLevel(outbreak.recordSize(0)), Z_DEFLATED, 15 + 16, 9,
                                 Z_DEFAULT_STRATEGY) != Z_OK) {
            const std::lock_guard<std::mutex> lock(mutex);
            failure = "zlib cannot start a gzip stream";
            stop = true;
            readyChanged.notify_all();
            freed.notify_all();
            return;
        }
#endif
        for (std::size_t b = next++; b < batches; b = next++) {
            Slot& slot = slots[b % slots.size()];
            {
                std::unique_lock<std::mutex> lock(mutex);
                freed.wait(lock, [&] { return stop || (slot.batch == b && !slot.ready); });
                if (stop) {
                    break;
                }
            }
            const std::size_t first = b * perBatch;
            const std::size_t last = std::min(genomes, first + perBatch);
            std::size_t size = 0;
            for (std::size_t g = first; g < last; ++g) {
                size += outbreak.recordSize(g);
            }
            slot.plain.resize(std::max(slot.plain.size(), size));
            char* out = slot.plain.data();
            for (std::size_t g = first; g < last; ++g) {
                outbreak.writeRecord(g, out, chain);
                out += outbreak.recordSize(g);
            }
            slot.size = size;
#ifdef TAVLO_HAVE_ZLIB
            if (gzip) {
                deflateReset(&z);
                slot.packed.resize(std::max<std::size_t>(
                    slot.packed.size(), deflateBound(&z, static_cast<uLong>(size))));
                // zlib counts in 32 bits: feed a record of billions of sites in parts.
                constexpr std::size_t kPart = std::size_t{1} << 30;
                std::size_t in = 0;
                std::size_t packed = 0;
                int status = Z_OK;
                while (status == Z_OK) {
                    z.next_in = reinterpret_cast<Bytef*>(slot.plain.data() + in);
                    z.avail_in = static_cast<uInt>(std::min(kPart, size - in));
                    z.next_out = slot.packed.data() + packed;
                    z.avail_out = static_cast<uInt>(std::min(kPart, slot.packed.size() - packed));
                    const uInt inBefore = z.avail_in;
                    const uInt outBefore = z.avail_out;
                    status = deflate(&z, in + z.avail_in == size ? Z_FINISH : Z_NO_FLUSH);
                    in += inBefore - z.avail_in;
                    packed += outBefore - z.avail_out;
                }
                slot.size = packed;
            }
#endif
            const std::lock_guard<std::mutex> lock(mutex);
            slot.ready = true;
            readyChanged.notify_all();
        }
#ifdef TAVLO_HAVE_ZLIB
        if (gzip) {
            deflateEnd(&z);
        }
#endif
    };

    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back(work);
    }
    for (std::size_t b = 0; b < batches; ++b) {
        Slot& slot = slots[b % slots.size()];
        {
            std::unique_lock<std::mutex> lock(mutex);
            readyChanged.wait(lock, [&] { return stop || (slot.batch == b && slot.ready); });
            if (stop) {
                break;
            }
        }
        const void* data = gzip ? static_cast<const void*>(slot.packed.data())
                                : static_cast<const void*>(slot.plain.data());
        const bool written = WriteAll(fd, data, slot.size);
        const int error = errno;
        const std::lock_guard<std::mutex> lock(mutex);
        if (!written) {
            failure = std::strerror(error);
            stop = true;
        }
        slot.ready = false;
        slot.batch = b + slots.size();
        freed.notify_all();
        if (stop) {
            break;
        }
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    return failure;
}

}  // namespace tavlo::bench
