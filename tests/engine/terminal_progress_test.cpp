/*
 * Drives the progress line with a clock set by hand and collects what it would draw, so that its
 * timing is tested without waiting.
 */
#include "terminal_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavlo::cli {
namespace {

TEST(TerminalProgress, DrawsOneLineAfterTheFirstSecondAndClearsIt) {
    using Clock = TerminalProgress::Clock;
    // The clock function captures this by reference, so adding to it moves the time that the
    // progress sees.
    Clock::time_point now{};
    std::vector<std::string> drawn;
    TerminalProgress progress([&drawn](const std::string& text) { drawn.push_back(text); },
                              [&now] { return now; });
    progress.told(5);
    now += std::chrono::milliseconds(999);
    progress.told(10);
    EXPECT_TRUE(drawn.empty());
    // Brings the time to exactly one second, the first moment at which a line may be drawn.
    now += std::chrono::milliseconds(1);
    progress.told(10);
    progress.told(10);  // nothing new to show
    // Makes 65 seconds in all, shown as 1:05.
    now += std::chrono::seconds(64);
    progress.told(100);
    progress.finish();
    const std::string last = "Processing... 100% (1:05)";
    const std::vector<std::string> expected = {
        "\rProcessing... 10% (0:01)",
        "\r" + last,
        "\r" + std::string(last.size(), ' ') + "\r",
    };
    EXPECT_EQ(drawn, expected);
}

TEST(TerminalProgress, ARunUnderOneSecondDrawsNothing) {
    TerminalProgress::Clock::time_point now{};
    std::vector<std::string> drawn;
    TerminalProgress progress([&drawn](const std::string& text) { drawn.push_back(text); },
                              [&now] { return now; });
    now += std::chrono::milliseconds(900);
    progress.told(50);
    progress.told(100);
    // With no line drawn, there is nothing to clear either.
    progress.finish();
    EXPECT_TRUE(drawn.empty());
}

}  // namespace
}  // namespace tavlo::cli
