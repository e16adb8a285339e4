// The inputs of the whole-run benchmarks: a shape of generated alignment and
// its PHYLIP file, written once per process.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

#include "alignment_gen.h"

namespace tavlo::bench {

struct Shape {
    std::size_t taxa;
    std::size_t sites;
    [[nodiscard]] std::string tag() const {
        return std::to_string(taxa) + "x" + std::to_string(sites);
    }
};

// The PHYLIP file of DNA of shape `s` in `folder`, written on first use;
// empty when it could not be written.
inline std::string PhylipInputOf(const Shape& s, const std::filesystem::path& folder) {
    static std::map<std::string, std::string> written;
    auto& path = written[(folder / s.tag()).string()];
    if (path.empty()) {
        path = (folder / (s.tag() + ".phy")).string();
        if (!WritePhylip(GenerateAlignment({s.taxa, s.sites, Letters::Dna, 11}), path)) {
            path.clear();
        }
    }
    return path;
}

}  // namespace tavlo::bench
