/*
 * Checks what an interrupted commit leaves for a later run, on values built in memory: the
 * record's text form, the way from one folder to another, and the recovery plan. FormatRecord and
 * ParseRecord must carry the two shared entries through unchanged, and PlanRecovery then gets the
 * same entries together with what was found for each. ActionsOf splits the plan by entry, so that
 * each destination is compared on its own.
 */
#include "platform/commit_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavlo {
namespace {

// Takes what the tests vary and fixes the rest. The absolute folder is joined without being
// tidied: "../other" gives "/data/run 1/../other", whose space and dots must come back as they
// are.
RecordEntry Entry(const char* folder, const char* name, const char* temporary, const char* backup,
                  std::uint64_t volume, std::uint64_t index) {
    RecordEntry e;
    e.folder = folder;
    e.name = name;
    e.temporary = temporary;
    e.backup = backup;
    e.volume = volume;
    e.index = index;
    e.size = 1234;
    e.modifiedSeconds = 1798761600;
    e.modifiedNanoseconds = 999999999;
    e.mark = "0123456789abcdef0123456789abcdef";
    e.folderVolume = volume;
    e.folderIndex = 2;
    e.absoluteFolder = std::string("/data/run 1/") + folder;
    return e;
}

// The first name holds a line end, so a reader that split the record into lines would break it,
// and its index is the largest 64-bit value, which a signed number could not hold. The second
// entry's empty backup means that no earlier file stood there; the recovery cases below rely on
// that.
const std::vector<RecordEntry> kEntries = {
    Entry(".", "out\nNo error.", ".out.tavlo-1a2b3c4d", ".out.tavlo-old-5e6f7a8b", 2049,
          18446744073709551615ULL),
    Entry("../other", "dist", ".dist.tavlo-00000000", "", 2049, 7),
};

// Any name a folder allows survives the record, and a record cut anywhere
// short (a crash while it was written) is never taken for a whole one.
TEST(CommitRecordTest, RoundTripsAndRefusesEveryCutShortRecord) {
    const std::string text = FormatRecord(kEntries);
    std::vector<RecordEntry> read;
    ASSERT_TRUE(ParseRecord(text, read));
    ASSERT_EQ(read.size(), kEntries.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].folder, kEntries[i].folder);
        EXPECT_EQ(read[i].name, kEntries[i].name);
        EXPECT_EQ(read[i].temporary, kEntries[i].temporary);
        EXPECT_EQ(read[i].backup, kEntries[i].backup);
        EXPECT_EQ(read[i].volume, kEntries[i].volume);
        EXPECT_EQ(read[i].index, kEntries[i].index);
        EXPECT_EQ(read[i].size, kEntries[i].size);
        EXPECT_EQ(read[i].modifiedSeconds, kEntries[i].modifiedSeconds);
        EXPECT_EQ(read[i].modifiedNanoseconds, kEntries[i].modifiedNanoseconds);
        EXPECT_EQ(read[i].mark, kEntries[i].mark);
        EXPECT_EQ(read[i].folderVolume, kEntries[i].folderVolume);
        EXPECT_EQ(read[i].folderIndex, kEntries[i].folderIndex);
        EXPECT_EQ(read[i].absoluteFolder, kEntries[i].absoluteFolder);
        EXPECT_TRUE(read[i].detailed);
    }
    // Stops one short of the full size, so every proper prefix is tried, from the empty text to
    // the record without its last byte.
    for (std::size_t cut = 0; cut < text.size(); ++cut) {
        EXPECT_FALSE(ParseRecord(text.substr(0, cut), read)) << "cut at " << cut;
    }
}

// A record of the first form, which earlier versions left, is still read,
// and its new files are known by their identity alone.
TEST(CommitRecordTest, ReadsARecordOfTheFirstForm) {
    // The length is given because the text holds NUL bytes, at the first of which a plain literal
    // would end. The literal is split before the digits, as "\077" would be read as one octal
    // escape and not as a NUL followed by 77.
    const std::string text(
        "tavlo commit record 1\n/data\0out\0.out.tmp\0.out.old\0"
        "2049\0"
        "77\0end\n",
        62);
    std::vector<RecordEntry> read;
    ASSERT_TRUE(ParseRecord(text, read));
    ASSERT_EQ(read.size(), 1U);
    EXPECT_EQ(read[0].folder, "/data");
    EXPECT_EQ(read[0].backup, ".out.old");
    EXPECT_EQ(read[0].index, 77U);
    EXPECT_FALSE(read[0].detailed);
}

TEST(CommitRecordTest, RelativeFoldersLeadFromOneFolderToTheOther) {
    struct Case {
        const char* from;
        const char* to;
        const char* way;
    };
    // Folders are compared by whole names, not by characters: "/data/runs" begins with "/data/run"
    // and is still reached through "../runs". The root counts as a folder without a name, so no
    // empty part appears in the way to or from it.
    const Case cases[] = {
        {"/data/run", "/data/run", "."},
        {"/data/run", "/data/run/stats", "stats"},
        {"/data/run/stats", "/data/run", ".."},
        {"/data/run", "/data/other/deep", "../other/deep"},
        {"/", "/data", "data"},
        {"/data", "/", ".."},
        {"/data/run", "/data/runs", "../runs"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RelativeFolder(c.from, c.to), c.way) << c.from << " -> " << c.to;
    }
}

// Keeps the plan's order. An empty result means that the plan leaves this destination alone.
std::vector<RecoveryAction> ActionsOf(const std::vector<RecoveryStep>& steps, std::size_t entry) {
    std::vector<RecoveryAction> actions;
    for (const RecoveryStep& s : steps) {
        if (s.entry == entry) {
            actions.push_back(s.action);
        }
    }
    return actions;
}

// What a later run does with each destination of a killed run's set.
TEST(CommitRecordTest, FinishesACompleteSetAndUndoesAnyOther) {
    using A = RecoveryAction;
    // Entry 0 had an earlier file (backup named), entry 1 had none.
    struct Case {
        const char* label;
        EntryFound first;
        EntryFound second;
        std::vector<A> firstActions;
        std::vector<A> secondActions;
    };
    // The flags are positional, and the sixth, set just for the file in doubt, is left out
    // elsewhere.
    const EntryFound linkedOnly{true, false, true, true, false};  // backup linked, not replaced
    const EntryFound replaced{true, true, true, false, false};
    const EntryFound movedAside{false, false, true, false, false};
    const EntryFound newPlaced{true, true, false, false, false};
    const EntryFound notYet{false, false, false, false, true};  // the new file under its own name
    const EntryFound someoneElse{true, false, true, false, false};
    const EntryFound inDoubt{true, false, false, false, false, true};
    // The action depends on the whole set, not on one entry: the same replaced first file gets its
    // backup restored while the second is not yet in place, but its backup removed once the second
    // is. A file that another program put there is not overwritten, so its backup is kept, and the
    // set then counts as incomplete and the second's new file goes.
    const std::vector<Case> cases = {
        {"killed before any move", linkedOnly, notYet, {A::kRemoveBackup}, {A::kRemoveTemporary}},
        {"killed after the first move",
         replaced,
         notYet,
         {A::kRestoreBackup},
         {A::kRemoveTemporary}},
        {"killed with the first moved aside",
         movedAside,
         notYet,
         {A::kRestoreBackup},
         {A::kRemoveTemporary}},
        {"killed before the clean-up", replaced, newPlaced, {A::kRemoveBackup}, {}},
        {"first replaced by another program since",
         someoneElse,
         newPlaced,
         {A::kKeepBackup},
         {A::kRemoveNew}},
        {"second may be another's file", replaced, inDoubt, {A::kRestoreBackup}, {A::kKeepInDoubt}},
    };
    for (const Case& c : cases) {
        const std::vector<RecoveryStep> steps = PlanRecovery(kEntries, {c.first, c.second});
        EXPECT_EQ(ActionsOf(steps, 0), c.firstActions) << c.label;
        EXPECT_EQ(ActionsOf(steps, 1), c.secondActions) << c.label;
    }
}

}  // namespace
}  // namespace tavlo
