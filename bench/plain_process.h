// The job of tavlo-process done the plain way, as a yardstick: line reads
// into strings, every pair walked byte by byte on one thread, values written
// with printf. Converts point form to normal form only, with 4 decimals.
#pragma once

#include <cstddef>
#include <string>

namespace tavlo::bench {

struct PlainCount {
    std::size_t diffs = 0;
    std::size_t compared = 0;
};

// The byte loop of the plain program, built at -O3 like the rest of it.
PlainCount PlainPairCount(const char* a, const char* b, std::size_t sites);

// Returns false when a file cannot be opened or the alignment is cut short.
bool PlainProcess(const std::string& inFile, const std::string& outFile,
                  const std::string& pdistFile);

}  // namespace tavlo::bench
