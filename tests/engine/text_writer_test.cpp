#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/text_writer.h"
#include "base/write_behind.h"

namespace tavlo {
namespace {

namespace fs = std::filesystem;

fs::path ScratchFile() {
    return fs::temp_directory_path() /
           ("tavlo-writer-" + std::to_string(std::random_device{}()) + ".txt");
}

// Numbered pieces, so that a buffer written twice, lost or out of turn
// shows in the file.
std::string Piece(std::size_t i, std::size_t size) {
    std::string text = std::to_string(i) + ":";
    text.resize(size, static_cast<char>('a' + i % 26));
    return text;
}

// A job given while another runs is queued, not waited for, so that a
// writer can hand over the next text at once; jobs still run one at a time
// in the order given, and waitFor() waits for a job and those before it.
TEST(WriteBehindTest, QueuesJobsWithoutWaitingAndRunsThemInOrder) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<int> ran;
    std::atomic<int> ended{0};
    WriteBehind behind;
    const auto job = [&](int n) {
        return [&, n] {
            if (n == 1) {
                released.wait();
            }
            ran.push_back(n);
            ended.store(n);
        };
    };
    EXPECT_EQ(behind.post(job(1)), 1U);
    EXPECT_EQ(behind.post(job(2)), 2U);
    EXPECT_EQ(behind.post(job(3)), 3U);
    release.set_value();
    behind.waitFor(2);
    EXPECT_GE(ended.load(), 2);
    behind.wait();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

// Full buffers go to the file on the writer's thread while the next one
// fills: whatever the mix of short writes, texts longer than a buffer and
// formatted lines, the file holds every byte once, in order.
TEST(TextWriterTest, FileHoldsEveryWriteInOrderAcrossManyBuffers) {
    struct Case {
        const char* name;
        std::size_t pieces;
        std::size_t size;
    };
    const Case cases[] = {
        {"short writes", 200000, 97},
        {"texts longer than a buffer", 5, (std::size_t{9} << 20) + 13},
        {"pieces about a buffer long", 7, (std::size_t{4} << 20) - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = ScratchFile();
        std::string expected;
        std::string error;
        {
            TextWriter writer;
            std::FILE* file = std::fopen(path.string().c_str(), "wb");
            ASSERT_NE(file, nullptr);
            writer.attach(file);
            for (std::size_t i = 0; i < c.pieces; ++i) {
                const std::string text = Piece(i, c.size);
                if (i % 3 == 2) {
                    writer.buffer() = text;
                    writer.commit();
                } else {
                    writer.write(text);
                }
                expected += text;
            }
            ASSERT_TRUE(writer.close(error)) << error;
            EXPECT_FALSE(writer.failed());
        }
        std::ifstream in(path, std::ios::binary);
        const std::string got{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
        in.close();
        fs::remove(path);
    }
}

#ifndef _WIN32
// A write that fails on the writer's thread fails the writer: close() gives
// the system's reason, also when more was written after the failure.
TEST(TextWriterTest, WriteFailedBehindIsReportedAtClose) {
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr) {
        GTEST_SKIP() << "no /dev/full";
    }
    TextWriter writer;
    writer.attach(full);
    const std::string text = Piece(1, std::size_t{3} << 20);
    for (int i = 0; i < 4; ++i) {
        writer.write(text);
    }
    std::string error;
    EXPECT_FALSE(writer.close(error));
    EXPECT_EQ(error, "No space left on device");
    EXPECT_TRUE(writer.failed());
}
#endif

}  // namespace
}  // namespace tavlo
