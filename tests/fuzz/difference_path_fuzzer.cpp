// Arbitrary low-diversity alignments through the difference path: the counts
// from differences must equal the plain count of the sites for every pair
// under the rules the input picks, and the close-pair search must find
// exactly the pairs that counting every pair finds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "count/site_rules.h"
#include "plain_counts.h"
#include "sparse/close_pair_search.h"
#include "sparse/difference_counts.h"
#include "sparse/difference_set.h"

namespace {

// Aborts so that libFuzzer keeps the input as a crash. The two numbers are taxa except in the
// close-pair check, which passes the row count and the difference limit.
void Check(bool holds, const char* what, std::size_t a, std::size_t b) {
    if (!holds) {
        std::fprintf(stderr, "property violated: %s for taxa %zu and %zu\n", what, a, b);
        std::abort();
    }
}

// Gives zeros once the input is used up, so even an empty input decodes to a whole alignment. It
// keeps only the pointer, so the data must outlive it.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    [[nodiscard]] bool left() const { return at_ < size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavlo;
    Bytes in(data, size);
    // Gives 2 to 25 taxa and 1 to 90 sites, so there is at least one pair and the remainders by
    // sites below never divide by zero.
    const std::size_t rows = 2 + in.next() % 24;
    const std::size_t sites = 1 + in.next() % 90;
    const std::uint8_t rule = in.next();
    const std::uint64_t most = in.next() % 12;
    // The high bit turns the ambiguous rule into none.
    const unsigned drop = (rule & 3) == 3 && (rule & 0x80) != 0 ? 4 : rule & 3;
    // The model takes all bits from the fourth up, the high bit included: rule 0x83 gives drop 4,
    // a false flag and model 16 % 3 = 1.
    const SiteRules rules{(rule & 4) != 0, static_cast<SiteDrop>(drop),
                          static_cast<DistanceModel>((rule >> 3) % 3)};
    // Exactly 16 letters, to match the remainders by 16 that index it.
    static constexpr char kLetters[] = "ACGTacgtNn-?RYUB";
    std::vector<std::string> cells;
    std::string root(sites, 'A');
    for (char& c : root) {
        c = kLetters[in.next() % 16];
    }
    cells.push_back(root);
    for (std::size_t r = 1; r < rows; ++r) {
        // Copying an earlier row and changing it in at most five places keeps diversity low, and
        // no edits at all gives identical taxa.
        std::string row = cells[in.next() % r];
        for (int edits = in.next() % 6; edits > 0; --edits) {
            const std::size_t at = in.next() % sites;
            const std::uint8_t what = in.next();
            // With the high bit set an edit covers 2 to 9 sites, cut off at the row's end: 0x92
            // writes 'G' over 2 + 9 % 8 = 3 sites.
            const std::size_t length = (what & 0x80) != 0 ? 2 + (what >> 4) % 8 : 1;
            for (std::size_t s = at; s < sites && s < at + length; ++s) {
                row[s] = kLetters[what % 16];
            }
        }
        cells.push_back(row);
    }
    DifferenceSet raw(cells[0]);
    // The first row is added too, although it was already given to the constructor, so taxon
    // numbers match the indexes of cells.
    for (const std::string& row : cells) {
        raw.addTaxon(row.data());
    }
    // The unrecoded set is kept, since only it can give back the original letters.
    const DifferenceSet set = raw.recoded(SiteCode(rules, false));
    DifferenceCounter counter(set, rules);
    counter.prepareFast(1);
    std::vector<TaxonPair> want;
    DifferenceCounter::Row row(counter);
    DifferenceCounter::Row reusing(counter, true);
    for (std::size_t e = 0; e < rows; ++e) {
        row.select(e);
        reusing.select(e);
        std::string back;
        raw.appendCells(e, back);
        Check(back == cells[e], "cells rebuilt from the differences", e, e);
        for (std::size_t j = 0; j < e; ++j) {
            PairCount plain = CountPairPlain(cells[e].data(), cells[j].data(), sites, rules, false);
            // For the other models the counts from differences are expected to leave transitions
            // at 0.
            if (rules.model != DistanceModel::K2p) {
                plain.transitions = 0;
            }
            const PairCount got = counter.count(e, j);
            Check(got == plain, "counts from differences", e, j);
            Check(counter.countFast(e, j) == got && counter.countFast(j, e) == got,
                  "fast counts from differences", e, j);
            Check(row.count(j) == got, "counts of one taxon against many", e, j);
            Check(reusing.count(j) == got, "counts of identical taxa taken again", e, j);
            if (got.diffs <= most) {
                want.push_back({static_cast<std::uint32_t>(e), static_cast<std::uint32_t>(j)});
            }
        }
    }
    // The comparison includes order: pairs must come by rising first taxon, then rising second,
    // with the larger number first in each pair.
    Check(FindClosePairs(counter, most, 1 + rule % 3) == want, "close pairs found", rows, most);
    return 0;
}
