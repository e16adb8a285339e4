#include "sparse/difference_probe.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "input/input_source.h"
#include "sparse/difference_set.h"

namespace tavlo {

namespace {

// Enough to see some sixty genomes of a virus, and to cost next to nothing
// beside the whole input.
constexpr std::size_t kProbeBytes = std::size_t{2} << 20;
constexpr std::size_t kProbeRecords = 256;

// The sites of the whole records in `text`: a record's lines after its name,
// blanks left out; the last record, which may be cut short, is dropped.
std::vector<std::string> RecordsOf(const std::string& text, bool ended) {
    std::vector<std::string> records;
    std::size_t at = 0;
    bool inRecord = false;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        const bool whole = end != std::string::npos;
        if (!whole) {
            end = text.size();
        }
        if (text[at] == '>') {
            if (records.size() >= kProbeRecords + 1) {
                return records;
            }
            records.emplace_back();
            inRecord = true;
        } else if (inRecord) {
            std::string& sites = records.back();
            const std::size_t from = sites.size();
            sites.append(text, at, end - at);
            sites.erase(
                std::remove_if(sites.begin() + static_cast<std::ptrdiff_t>(from), sites.end(),
                               [](char c) { return c == ' ' || c == '\t' || c == '\r'; }),
                sites.end());
        }
        at = end + 1;
    }
    if (!ended && !records.empty()) {
        records.pop_back();
    }
    return records;
}

}  // namespace

double ProbeStretches(const std::string& path, std::size_t& sites) {
    sites = 0;
    if (path == kStandardStream) {
        return -1;
    }
    std::string error;
    OpenedInput opened = OpenInput(path, error);
    if (opened.source == nullptr) {
        return -1;
    }
    std::string text(kProbeBytes, '\0');
    std::size_t filled = 0;
    while (filled < text.size()) {
        const std::size_t got = opened.source->read(text.data() + filled, text.size() - filled);
        if (got == 0) {
            break;
        }
        filled += got;
    }
    text.resize(filled);
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || text[first] != '>') {
        return -1;
    }
    const std::vector<std::string> records = RecordsOf(text.substr(first), filled < kProbeBytes);
    if (records.size() < 2 || records[0].empty()) {
        return -1;
    }
    sites = records[0].size();
    DifferenceSet probe(records[0]);
    // Past this many, the records' mean is beyond what pays whatever the rest
    // hold: a diverse input is told from its first few records.
    const double enough = static_cast<double>(records.size()) * static_cast<double>(sites) / 32;
    std::size_t taken = 0;
    for (const std::string& r : records) {
        if (r.size() != records[0].size() || r.find('.') != std::string::npos) {
            continue;
        }
        probe.addTaxon(r.data());
        ++taken;
        if (static_cast<double>(probe.stretches()) > enough) {
            return static_cast<double>(sites);
        }
    }
    return taken < 2 ? -1 : static_cast<double>(probe.stretches()) / static_cast<double>(taken);
}

}  // namespace tavlo
