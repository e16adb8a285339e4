// The share of a run done, for a caller that shows it: reading the input is
// the first part, counting the pairs the rest, each in proportion to its work
// done (bytes read, pairs counted).
#pragma once

#include <cstddef>
#include <functional>
#include <utility>

namespace tavlo {

class RunProgress {
public:
    explicit RunProgress(std::function<void(int)> told) : told_(std::move(told)) {}

    void inputRead(std::size_t bytes, std::size_t total) { tell(Share(bytes, total, 0)); }
    void pairsCounted(std::size_t pairs, std::size_t total) {
        tell(Share(pairs, total, kInputPercent));
    }

private:
    // About the share of a whole run that reading takes with many taxa.
    static constexpr int kInputPercent = 30;

    static int Share(std::size_t done, std::size_t total, int from) {
        const int span = from == 0 ? kInputPercent : 100 - kInputPercent;
        if (total == 0 || done >= total) {
            return from + span;
        }
        return from +
               static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * span);
    }

    // Each percentage once, and never backwards.
    void tell(int percent) {
        if (told_ && percent > last_) {
            last_ = percent;
            told_(percent);
        }
    }

    std::function<void(int)> told_;
    int last_ = -1;
};

}  // namespace tavlo
