/*
 * Reads an interleaved PHYLIP alignment in one pass, copying it to the output in normal form while
 * gathering each taxon's sites into one string. Once the last block is in, every pair of those
 * strings is counted and the results go to two lower triangular tables, one of distances and one
 * of raw counts. All sequences are held in memory until the end.
 */
#include "plain_process.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace tavlo::bench {

namespace {

// The range takes in the gap, the point, digits and letters but not the space or carriage return,
// so column spacing never becomes a site.
bool IsSite(char c) { return c >= '-' && c <= 'z'; }

// Point form back to normal form against the block's reference line, and
// the site characters of the line onto the taxon's sites.
void TakeLine(std::string& line, const std::string& reference, std::size_t from, bool convert,
              std::string& sites) {
    for (std::size_t i = from; i < line.size(); ++i) {
        // The reference is matched by column in the raw line, so both lines need the same spacing.
        // A point past its end stays a point.
        if (convert && line[i] == '.' && i < reference.size() && IsSite(reference[i])) {
            line[i] = reference[i];
        }
        if (IsSite(line[i])) {
            sites.push_back(line[i]);
        }
    }
}

}  // namespace

PlainCount PlainPairCount(const char* a, const char* b, std::size_t sites) {
    PlainCount c;
    for (std::size_t i = 0; i < sites; ++i) {
        // For "A-G-" against "A-TA" the shared gap is left out, giving 3 compared and 2 diffs.
        const bool commonGap = a[i] == '-' && b[i] == '-';
        c.compared += commonGap ? 0 : 1;
        c.diffs += a[i] != b[i] ? 1 : 0;
    }
    return c;
}

bool PlainProcess(const std::string& inFile, const std::string& outFile,
                  const std::string& pdistFile) {
    std::ifstream in(inFile);
    std::ofstream out(outFile);
    if (!in || !out) {
        return false;
    }
    std::string line;
    std::getline(in, line);
    int taxa = 0;
    int declared = 0;
    if (std::sscanf(line.c_str(), "%d %d", &taxa, &declared) != 2 || taxa < 1) {
        return false;
    }
    out << line << '\n';
    std::vector<std::string> names(taxa);
    std::vector<std::string> sites(taxa);
    bool first = true;
    bool more = true;
    std::string next;
    while (more) {
        std::string reference;
        for (int t = 0; t < taxa; ++t) {
            // The search for the next block has already consumed its first line, which is waiting
            // in next.
            if (t == 0 && !first) {
                line = next;
            } else if (!std::getline(in, line)) {
                return false;
            }
            if (first) {
                names[t] = line.substr(0, 10);
            }
            TakeLine(line, reference, first ? 10 : 0, t > 0, sites[t]);
            if (t == 0) {
                reference = line;
            }
            out << line << '\n';
        }
        first = false;
        more = false;
        // Blank lines between blocks are copied through. The first line with text starts another
        // block, and end of file ends the loop.
        while (std::getline(in, next)) {
            if (!next.empty()) {
                more = true;
                break;
            }
            out << '\n';
        }
    }

    std::FILE* matrix = std::fopen(pdistFile.c_str(), "w");
    std::FILE* stats = std::fopen((pdistFile + "_stat.txt").c_str(), "w");
    if (matrix == nullptr || stats == nullptr) {
        return false;
    }
    std::fprintf(matrix, "%d\n%.10s\n", taxa, names[0].c_str());
    std::fprintf(stats,
                 "Number of differences / number of sites compared (common gaps removed!)\n\n"
                 "%.10s\n",
                 names[0].c_str());
    for (int e = 1; e < taxa; ++e) {
        std::fprintf(matrix, "%-13s", names[e].c_str());
        std::fprintf(stats, "%-13s", names[e].c_str());
        for (int j = 0; j < e; ++j) {
            // Sequences of unequal length are compared over the shorter one.
            const std::size_t n = std::min(sites[e].size(), sites[j].size());
            const auto [diffs, compared] = PlainPairCount(sites[e].data(), sites[j].data(), n);
            const float p = static_cast<float>(static_cast<double>(diffs) / compared);
            std::fprintf(matrix, "%-3.4f ", static_cast<double>(p));
            std::fprintf(stats, "%5zu/%5zu ", diffs, compared);
        }
        std::fprintf(matrix, "\n");
        std::fprintf(stats, "\n");
    }
    const bool ok = std::fclose(matrix) == 0;
    // The statistics file is closed before ok is tested, so a failed close of the matrix cannot
    // leave it open.
    return std::fclose(stats) == 0 && ok;
}

}  // namespace tavlo::bench
