/*
 * Redraws one progress line in place: told() builds it from the share and the time since
 * construction, and finish() blanks it, both relying on the remembered last line.
 */
#include "terminal_progress.h"

#include <cstdio>
#include <utility>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tavlo::cli {

// start_ calls the member now_, as the parameter has been moved from; now_ must stay declared
// before it.
TerminalProgress::TerminalProgress(std::function<void(const std::string&)> draw,
                                   std::function<Clock::time_point()> now)
    : draw_(std::move(draw)), now_(std::move(now)), start_(now_()) {}

void TerminalProgress::told(int percent) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now_() - start_).count();
    if (seconds < 1) {
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text, "Processing... %d%% (%lld:%02lld)", percent,
                  static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60));
    std::string line = text;
    // Skips a redraw within the same second and percentage.
    if (line == shown_) {
        return;
    }
    // A shorter line covers what is left of the longer one before it.
    std::string drawn = '\r' + line;
    if (line.size() < shown_.size()) {
        drawn.append(shown_.size() - line.size(), ' ');
    }
    draw_(drawn);
    shown_ = std::move(line);
}

void TerminalProgress::finish() {
    if (shown_.empty()) {
        return;
    }
    // Spaces erase the text; the last return leaves the cursor at the line's start.
    draw_('\r' + std::string(shown_.size(), ' ') + '\r');
    shown_.clear();
}

bool StandardErrorIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

}  // namespace tavlo::cli
