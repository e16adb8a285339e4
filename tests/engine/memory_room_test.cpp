/*
 * Checks how much memory Linux reports as left, first from the text of single account files and
 * then from a whole tree of them. For the tree, each case writes its files below a temporary
 * folder that stands in for the root, and the room found there must be the least that the system
 * and the cgroups leave. No real system account is read, so the results do not depend on the
 * machine.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include <unistd.h>

#include "base/memory_room.h"

namespace tavlo {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

TEST(MemoryRoom, ReadsLimitsAndMeminfo) {
    // Room is the limit less the usage: 3 GiB - 1 GiB = 2048 MiB. Usage above the limit gives 0
    // instead of wrapping round, and a limit that is not a plain number gives no value at all.
    EXPECT_EQ(CgroupRoom("3221225472\n", "1073741824\n"), 2048 * kMiB);
    EXPECT_EQ(CgroupRoom("100", "250"), 0U);
    EXPECT_EQ(CgroupRoom("max\n", "1000"), std::nullopt);
    EXPECT_EQ(CgroupRoom("", "1000"), std::nullopt);
    EXPECT_EQ(CgroupRoom("12x", "1000"), std::nullopt);
    // A kB in meminfo is 1024 bytes, so 2048 kB make 2 MiB. The name must match from the start of
    // its line, and the last line may lack its line end.
    EXPECT_EQ(MeminfoAvailable("MemTotal:  64 kB\nMemAvailable:    2048 kB\n"), 2 * kMiB);
    EXPECT_EQ(MeminfoAvailable("MemTotal:  64 kB\nMemFree: 12 kB\n"), std::nullopt);
    EXPECT_EQ(MeminfoAvailable("NotMemAvailable: 5 kB\nMemAvailable: 1 kB"), 1024U);
}

// A folder laid out as Linux shows its accounts: each row gives the files
// and the room that they leave.
TEST(MemoryRoom, TakesTheLeastOfTheSystemAndEveryCgroupAbove) {
    const std::string meminfo = "MemTotal: 16777216 kB\nMemAvailable: 8388608 kB\n";
    // This is 2^63 - 4096, which cgroup v1 shows when no limit is set. Taken as a number it leaves
    // far more than meminfo's 8192 MiB, so it never decides the minimum.
    const std::string v1Unlimited = "9223372036854771712\n";
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        std::optional<std::uint64_t> room;
    };
    // In the case of the parent's limit, job7 has none but batch leaves 1024 - 512 = 512 MiB,
    // which binds. Inside a container the listed path /docker/abc is absent, so the mount's own
    // top folder counts: 1536 - 512 = 1024 MiB.
    const std::vector<Case> cases = {
        {"nothing to read", {}, std::nullopt},
        {"no cgroup", {{"proc/meminfo", meminfo}}, 8192 * kMiB},
        {"v2 limit",
         {{"proc/meminfo", meminfo},
          {"proc/self/cgroup", "0::/batch/job7\n"},
          {"sys/fs/cgroup/batch/job7/memory.max", "3221225472\n"},
          {"sys/fs/cgroup/batch/job7/memory.current", "1073741824\n"}},
         2048 * kMiB},
        {"v2 without a limit",
         {{"proc/meminfo", meminfo},
          {"proc/self/cgroup", "0::/batch/job7\n"},
          {"sys/fs/cgroup/batch/job7/memory.max", "max\n"},
          {"sys/fs/cgroup/batch/job7/memory.current", "1073741824\n"}},
         8192 * kMiB},
        {"v2 parent's limit binds",
         {{"proc/meminfo", meminfo},
          {"proc/self/cgroup", "0::/batch/job7\n"},
          {"sys/fs/cgroup/batch/memory.max", "1073741824\n"},
          {"sys/fs/cgroup/batch/memory.current", "536870912\n"},
          {"sys/fs/cgroup/batch/job7/memory.max", "max\n"},
          {"sys/fs/cgroup/batch/job7/memory.current", "1000\n"}},
         512 * kMiB},
        {"v2 beside v1",
         {{"proc/meminfo", meminfo},
          {"proc/self/cgroup", "1:cpu:/\n0::/job\n"},
          {"sys/fs/cgroup/unified/job/memory.max", "1073741824\n"},
          {"sys/fs/cgroup/unified/job/memory.current", "0\n"}},
         1024 * kMiB},
        {"v1 limit",
         {{"proc/meminfo", meminfo},
          {"proc/self/cgroup", "5:cpuacct,memory:/docker/abc\n4:cpu:/\n0::/\n"},
          {"sys/fs/cgroup/memory/docker/abc/memory.limit_in_bytes", "2147483648\n"},
          {"sys/fs/cgroup/memory/docker/abc/memory.usage_in_bytes", "1073741824\n"},
          {"sys/fs/cgroup/memory/memory.limit_in_bytes", v1Unlimited},
          {"sys/fs/cgroup/memory/memory.usage_in_bytes", "4294967296\n"}},
         1024 * kMiB},
        {"v1 seen from inside its container",
         {{"proc/meminfo", meminfo},
          {"proc/self/cgroup", "4:memory:/docker/abc\n"},
          {"sys/fs/cgroup/memory/memory.limit_in_bytes", "1610612736\n"},
          {"sys/fs/cgroup/memory/memory.usage_in_bytes", "536870912\n"}},
         1024 * kMiB},
        {"the system has less than the cgroup",
         {{"proc/meminfo", "MemAvailable: 524288 kB\n"},
          {"proc/self/cgroup", "0::/job\n"},
          {"sys/fs/cgroup/job/memory.max", "4294967296\n"},
          {"sys/fs/cgroup/job/memory.current", "0\n"}},
         512 * kMiB},
    };
    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path base =
        fs::temp_directory_path() / ("tavlo_memory_room_" + std::to_string(::getpid()));
    for (const Case& c : cases) {
        // Files left from the case before could add a limit to this one, so the folder starts
        // empty.
        fs::remove_all(base);
        fs::create_directories(base);
        for (const auto& [path, text] : c.files) {
            fs::create_directories((base / path).parent_path());
            // The stream is a temporary, closed at the end of this statement, so the text is on
            // file before the room is read.
            std::ofstream(base / path, std::ios::binary) << text;
        }
        EXPECT_EQ(LinuxMemoryRoom(base.string()), c.room) << c.name;
    }
    fs::remove_all(base);
}

}  // namespace
}  // namespace tavlo
