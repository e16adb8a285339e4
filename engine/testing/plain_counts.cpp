#include "plain_counts.h"

namespace tavlo {

PairCount CountPairPlain(const char* a, const char* b, std::size_t sites) {
    PairCount c;
    for (std::size_t i = 0; i < sites; ++i) {
        const bool commonGap = a[i] == '-' && b[i] == '-';
        c.compared += commonGap ? 0 : 1;
        c.diffs += a[i] != b[i] ? 1 : 0;
    }
    return c;
}

}  // namespace tavlo
