#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <thread>

#include "platform/file_system.h"

namespace tavlo::platform {
namespace {

namespace fs = std::filesystem;

// A plain destination that another run keeps replacing is still a file to
// replace through the commit, never one to write where it stands: a run that
// wrote straight into the other run's file would leave a mixed set behind.
TEST(PendingOutputTest, PlainFileReplacedMeanwhileIsNeverWrittenThrough) {
    const fs::path folder =
        fs::temp_directory_path() / ("tavlo-pending-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    const fs::path out = folder / "out";
    std::ofstream(out) << "first\n";

    std::atomic<bool> stop{false};
    std::thread otherRun([&] {
        for (int i = 0; !stop; ++i) {
            const fs::path next = folder / "next";
            std::ofstream(next) << i << '\n';
            std::error_code ignored;
            fs::rename(next, out, ignored);
        }
    });
    int writtenThrough = 0;
    std::string failure;
    // No assertion may leave the loop while the other thread still runs.
    for (int i = 0; i < 2000 && failure.empty(); ++i) {
        PendingOutput pending;
        std::string error;
        std::FILE* stream = pending.open(out.string(), error);
        if (stream == nullptr) {
            failure = error.empty() ? "no stream" : error;
            break;
        }
        std::fclose(stream);
        writtenThrough += pending.writesThrough() ? 1 : 0;
    }
    stop = true;
    otherRun.join();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(writtenThrough, 0);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace tavlo::platform
