// Generated outbreaks: many genomes of one length that descend from a root
// along a tree and so differ from each other at few sites, as surveillance
// data of one pathogen does. A genome is held as its parent and the events it
// gained over it, and its sites are only made when its record is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavlo::bench {

struct OutbreakShape {
    std::uint64_t genomes = 1000;
    std::uint64_t sites = 29903;
    std::uint64_t seed = 1;
};

class Outbreak {
public:
    // Genome count and site count both from 1 to 2^32 - 1.
    explicit Outbreak(const OutbreakShape& shape);

    std::size_t genomes() const { return parent_.size(); }
    std::size_t sites() const { return root_.size(); }

    // The FASTA record of genome g: ">g0000001\n", the sites, "\n".
    std::size_t recordSize(std::size_t g) const;
    // Writes the record at out, which holds recordSize(g) bytes; `chain` is
    // scratch space for the genome's line of ancestors.
    void writeRecord(std::size_t g, char* out, std::vector<std::uint32_t>& chain) const;

private:
    // A substitution (deletion 0) turns the site's base `shift` steps further
    // along A C G T; a deletion turns `deletion` sites from `site` into gaps.
    struct Event {
        std::uint32_t site;
        std::uint16_t deletion;
        std::uint8_t shift;
    };

    std::uint64_t seed_;
    std::string root_;
    std::vector<std::uint32_t> parent_;  // parent_[0] is unused: genome 0 is the root
    std::vector<std::uint64_t>
        firstEvent_;  // genome g's events: [firstEvent_[g], firstEvent_[g+1])
    std::vector<Event> events_;
};

// Writes every record, in genome order, to the file descriptor: rendered in
// batches on `threads` threads, and with `gzip` each batch as a gzip member
// of its own. The bytes depend on neither the thread count nor the timing.
// Returns an empty string, or what went wrong.
std::string WriteOutbreak(const Outbreak& outbreak, int fd, bool gzip, unsigned threads);

}  // namespace tavlo::bench
