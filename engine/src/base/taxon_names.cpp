/*
 * Turns taxon names into labels of one width and refuses names that would look alike. MakeLabels()
 * cuts or pads each name to the width it is given, such as LabelWidth()'s, and a map from label to
 * taxon index finds the first clash.
 */
#include "base/taxon_names.h"

#include <algorithm>
#include <unordered_map>

namespace tavlo {

// With whole names the width comes from the data: names of 4 and 12 characters give 13, and no
// taxa at all give 1.
std::size_t LabelWidth(const std::vector<NamedTaxon>& taxa, bool fullNames) {
    if (!fullNames) {
        return kPhylipNameWidth;
    }
    std::size_t longest = 0;
    for (const NamedTaxon& t : taxa) {
        longest = std::max(longest, t.name.size());
    }
    return longest + 1;
}

bool MakeLabels(const std::vector<NamedTaxon>& taxa, std::size_t width,
                std::vector<std::string>& labels, Refusal& clash) {
    labels.clear();
    labels.reserve(taxa.size());
    std::unordered_map<std::string, std::size_t> seen;
    seen.reserve(taxa.size());
    for (std::size_t i = 0; i < taxa.size(); ++i) {
        std::string label = taxa[i].name.substr(0, width);
        label.resize(width, ' ');
        // Copied into the map, not moved, as the label is still needed below.
        const auto [at, added] = seen.emplace(label, i);
        if (!added) {
            const NamedTaxon& earlier = taxa[at->second];
            const NamedTaxon& later = taxa[i];
            clash.line = later.line;
            // A label of nothing but spaces shows as an empty text: npos + 1 wraps to 0.
            const std::string shown = label.substr(0, label.find_last_not_of(' ') + 1);
            if (earlier.name == later.name) {
                clash.problem = "expected names that differ, found the name '" + later.name +
                                "' of taxon " + std::to_string(i + 1) + " already given to taxon " +
                                std::to_string(at->second + 1) + " on line " +
                                std::to_string(earlier.line);
            } else {
                clash.problem = "expected names that differ in their first " +
                                std::to_string(width) + " characters, found '" + later.name +
                                "' (taxon " + std::to_string(i + 1) + ") and '" + earlier.name +
                                "' (taxon " + std::to_string(at->second + 1) + ", line " +
                                std::to_string(earlier.line) + "), both '" + shown +
                                "' when cut (--full-names keeps names whole)";
            }
            // `labels` keeps what was made before the clash, so it is shorter than `taxa` here.
            return false;
        }
        labels.push_back(std::move(label));
    }
    return true;
}

}  // namespace tavlo
