#include "platform/commit_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavlo {
namespace {

const std::vector<RecordEntry> kEntries = {
    {"/data/run 1", "out\nNo error.", ".out.tavlo-1a2b3c4d", ".out.tavlo-old-5e6f7a8b", 2049,
     18446744073709551615ULL},
    {"/data/run 1", "dist", ".dist.tavlo-00000000", "", 2049, 7},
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
    }
    for (std::size_t cut = 0; cut < text.size(); ++cut) {
        EXPECT_FALSE(ParseRecord(text.substr(0, cut), read)) << "cut at " << cut;
    }
}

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
    const EntryFound linkedOnly{true, false, true, true, false};  // backup linked, not replaced
    const EntryFound replaced{true, true, true, false, false};
    const EntryFound movedAside{false, false, true, false, false};
    const EntryFound newPlaced{true, true, false, false, false};
    const EntryFound notYet{false, false, false, false, true};  // the new file under its own name
    const EntryFound someoneElse{true, false, true, false, false};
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
    };
    for (const Case& c : cases) {
        const std::vector<RecoveryStep> steps = PlanRecovery(kEntries, {c.first, c.second});
        EXPECT_EQ(ActionsOf(steps, 0), c.firstActions) << c.label;
        EXPECT_EQ(ActionsOf(steps, 1), c.secondActions) << c.label;
    }
}

}  // namespace
}  // namespace tavlo
