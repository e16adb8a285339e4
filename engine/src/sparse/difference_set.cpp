/*
 * Keeps the stretches of all taxa end to end in one vector, with an offset that closes each taxon.
 * Every way of adding taxa therefore appends entries first and then the offsets that bound them.
 * Cells become stretches by a scan against the reference, and appendCells() goes back by laying a
 * taxon's stretches over a copy of it. recoded() builds a second set instead of changing this one.
 */
#include "sparse/difference_set.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace tavlo {

DifferenceSet::DifferenceSet(std::string reference) : reference_(std::move(reference)) {
    // The leading 0 makes taxa() 0 for a new set and is where taxon 0 begins.
    starts_.push_back(0);
}

void DifferenceSet::addTaxon(const char* cells) {
    const std::size_t sites = reference_.size();
    const char* ref = reference_.data();
    std::size_t s = 0;
    while (s < sites) {
        // Most sites equal the reference: find the next that does not, eight
        // at a time.
        while (s + 8 <= sites) {
            std::uint64_t x = 0;
            std::uint64_t y = 0;
            std::memcpy(&x, cells + s, 8);
            std::memcpy(&y, ref + s, 8);
            if (x != y) {
                if constexpr (std::endian::native == std::endian::little) {
                    // The lowest byte is the first cell here, so the lowest set bit tells where
                    // the cells part: bit 19 gives 19 / 8 = 2, two cells on. With another byte
                    // order, the loop below finds the place.
                    s += static_cast<std::size_t>(std::countr_zero(x ^ y)) / 8;
                }
                break;
            }
            s += 8;
        }
        // Also covers the last cells, when fewer than eight are left.
        while (s < sites && cells[s] == ref[s]) {
            ++s;
        }
        if (s == sites) {
            break;
        }
        const auto c = static_cast<std::uint8_t>(cells[s]);
        std::size_t end = s + 1;
        if (RunsOf(c)) {
            // A run goes on over sites where the reference holds the same character. The limit
            // keeps the length within its 24 bits; what is left of a longer run starts a new
            // stretch at its next site that differs.
            while (end < sites && static_cast<std::uint8_t>(cells[end]) == c &&
                   end - s < Difference::kLongestRun) {
                ++end;
            }
        }
        entries_.push_back(
            Difference::Of(static_cast<std::uint32_t>(s), static_cast<std::uint32_t>(end - s), c));
        s = end;
    }
    starts_.push_back(entries_.size());
}

void DifferenceSet::addTaxon(std::span<const Difference> stretches) {
    entries_.insert(entries_.end(), stretches.begin(), stretches.end());
    starts_.push_back(entries_.size());
}

void DifferenceSet::addTaxa(const DifferenceSet& part) {
    const std::uint64_t at = entries_.size();
    entries_.insert(entries_.end(), part.entries_.begin(), part.entries_.end());
    // Starts at 1 because the part's leading 0 is the offset that already ends this set: with 5
    // entries here, part offsets 0, 2, 3 add 7 and 8.
    for (std::size_t t = 1; t < part.starts_.size(); ++t) {
        starts_.push_back(at + part.starts_[t]);
    }
}

DifferenceSet DifferenceSet::recoded(const CodeTable& code) const {
    std::string ref = reference_;
    for (char& c : ref) {
        c = static_cast<char>(code[static_cast<std::uint8_t>(c)]);
    }
    DifferenceSet out(std::move(ref));
    out.entries_.reserve(entries_.size());
    out.starts_.reserve(starts_.size());
    for (std::size_t t = 0; t < taxa(); ++t) {
        for (const Difference& d : of(t)) {
            const std::uint8_t c = code[d.letter()];
            if (d.length() == 1 && static_cast<std::uint8_t>(out.reference_[d.site]) == c) {
                continue;
            }
            // Recoding may make two runs one character: they stay one stretch,
            // so that the searches see runs whole.
            if (out.entries_.size() > out.starts_.back()) {
                // The last entry belongs to this taxon only because entries were added since its
                // start; otherwise the stretch could merge into the taxon before.
                Difference& last = out.entries_.back();
                if (last.end() == d.site && last.letter() == c && RunsOf(c) &&
                    std::uint64_t{last.length()} + d.length() <= Difference::kLongestRun) {
                    last = Difference::Of(last.site, last.length() + d.length(), c);
                    continue;
                }
            }
            out.entries_.push_back(Difference::Of(d.site, d.length(), c));
        }
        out.starts_.push_back(out.entries_.size());
    }
    return out;
}

void DifferenceSet::appendCells(std::size_t taxon, std::string& out) const {
    // `out` may already hold text, so sites count from its old end.
    const std::size_t at = out.size();
    out.append(reference_);
    for (const Difference& d : of(taxon)) {
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(at + d.site), d.length(),
                    static_cast<char>(d.letter()));
    }
}

}  // namespace tavlo
