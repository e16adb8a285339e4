// The alignment as each taxon's differences from the first: what a taxon of
// a low-diversity set is, in far less memory than its sites. The close-pair
// search and the counts from differences read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "count/bit_planes_kernels.h"

namespace tavlo {

// One stretch of a taxon: the taxon holds `letter` at every site of
// [site, site + length). Single sites hold a letter that differs from the
// reference; a longer stretch is a run of one character that is no
// nucleotide (N, '-', '?' ...), and may cover sites where the reference
// holds that character too.
struct Difference {
    std::uint32_t site = 0;
    std::uint32_t packed = 0;  // length << 8 | letter

    static constexpr std::uint32_t kLongestRun = (std::uint32_t{1} << 24) - 1;

    [[nodiscard]] std::uint32_t length() const { return packed >> 8; }
    [[nodiscard]] std::uint8_t letter() const { return static_cast<std::uint8_t>(packed & 0xff); }
    [[nodiscard]] std::uint32_t end() const { return site + length(); }
    static Difference Of(std::uint32_t site, std::uint32_t length, std::uint8_t letter) {
        return {site, length << 8 | letter};
    }
};

// Every taxon as its stretches, sorted by site and never overlapping; every
// site where a taxon differs from the reference lies in one of them. Taxon 0
// is the reference and has none.
class DifferenceSet {
public:
    // Starts a set whose reference is `reference`, of reference.size() sites.
    explicit DifferenceSet(std::string reference);

    // Adds the next taxon from its `sites()` cells.
    void addTaxon(const char* cells);
    // Adds the next taxon from its stretches, as addTaxon() would make them.
    void addTaxon(std::span<const Difference> stretches);

    // Adds the taxa of `part`, a set of the same reference, after these.
    void addTaxa(const DifferenceSet& part);

    [[nodiscard]] std::size_t taxa() const { return starts_.size() - 1; }
    [[nodiscard]] std::size_t sites() const { return reference_.size(); }
    [[nodiscard]] const std::string& reference() const { return reference_; }
    [[nodiscard]] std::span<const Difference> of(std::size_t taxon) const {
        return {entries_.data() + starts_[taxon], entries_.data() + starts_[taxon + 1]};
    }
    // The stretches of every taxon together.
    [[nodiscard]] std::size_t stretches() const { return entries_.size(); }
    // The bytes the set holds.
    [[nodiscard]] std::size_t bytes() const {
        return entries_.capacity() * sizeof(Difference) +
               starts_.capacity() * sizeof(std::uint64_t) + reference_.capacity();
    }

    // The same set with every character read through `code`; stretches whose
    // one site now equals the reference's go, and a taxon then differs only
    // where its recoded cells do.
    [[nodiscard]] DifferenceSet recoded(const CodeTable& code) const;

    // Appends the cells of `taxon` to `out`, `sites()` of them.
    void appendCells(std::size_t taxon, std::string& out) const;

private:
    std::string reference_;
    std::vector<std::uint64_t> starts_;  // taxa() + 1 offsets into entries_
    std::vector<Difference> entries_;
};

// True for the characters that stretches of more than one site are made of.
inline bool RunsOf(std::uint8_t c) {
    switch (c | 0x20) {
        case 'a':
        case 'c':
        case 'g':
        case 't':
        case 'u':
            return false;
        default:
            return true;
    }
}

}  // namespace tavlo
