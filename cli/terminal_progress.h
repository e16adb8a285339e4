// A long run's progress on a terminal, as the dialog shows it: after the
// first second, one line on standard error with the share done and the time
// taken, drawn anew in place as the run goes, and cleared at its end.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace tavlo::cli {

class TerminalProgress {
public:
    using Clock = std::chrono::steady_clock;
    // `draw` is given each text to write as it is; `now` tells the time.
    explicit TerminalProgress(std::function<void(const std::string&)> draw,
                              std::function<Clock::time_point()> now = Clock::now);

    // Takes the share of the run done, as RunOptions::progress does.
    void told(int percent);
    // Clears the line, where one was drawn.
    void finish();

private:
    std::function<void(const std::string&)> draw_;
    std::function<Clock::time_point()> now_;
    Clock::time_point start_;
    std::string shown_;  // the line on the terminal now
};

// True when standard error is a terminal, which a redrawn line suits; a log
// file or a pipe would keep every line drawn.
bool StandardErrorIsTerminal();

}  // namespace tavlo::cli
