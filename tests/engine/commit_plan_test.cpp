#include "output/commit_plan.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tavlo/status_text.h"

namespace tavlo {
namespace {

// What the status texts say of a commit: the refusal, or the warnings of a
// commit that ended well. The names here have no role.
std::string TextOf(const std::vector<std::string>& names, const CommitOutcome& outcome) {
    ProcessResult result;
    if (outcome.ok) {
        ReportHelperFilesLeft(outcome, result.warnings);
        return WarningsText(result, StatusForm::Dialog);
    }
    std::vector<StatusFile> set;
    for (const std::string& name : names) {
        set.push_back({{}, name});
    }
    ReportCommitFailure(set, outcome, result);
    return OutcomeText(result, StatusForm::Dialog);
}

// One folder held in memory, name -> content, whose operations fail at the
// calls numbered in `failing` (counted from 1 over every operation).
class FakeOperations final : public platform::CommitOperations {
public:
    // With `partial`, a put in place that fails has already taken the
    // earlier file's name away, as a replacement call of some systems may.
    FakeOperations(std::map<std::string, std::string>& folder, bool links, bool partial,
                   std::set<int> failing)
        : folder_(folder), links_(links), partial_(partial), failing_(std::move(failing)) {}

    int calls = 0;
    // Removals and moves of names that the plan never made: another's files.
    int misuse = 0;
    // Records removed while a change to the names had not been flushed: a
    // power cut could then leave a backup that no record names.
    int recordGoneFirst = 0;

    [[nodiscard]] std::size_t count() const override { return kNames.size(); }
    [[nodiscard]] std::string destinationName(std::size_t i) const override { return kNames[i]; }
    [[nodiscard]] std::string backupName(std::size_t i) const override {
        return "." + kNames[i] + ".old";
    }
    [[nodiscard]] std::string lockName(std::size_t i) const override {
        return "." + kNames[i] + ".lock";
    }
    [[nodiscard]] std::string recordName() const override { return ".record"; }
    // Deliberately not the order of the indexes, so a plan that locked by index would differ from
    // what is asked here.
    [[nodiscard]] std::vector<std::size_t> lockOrder() const override { return {2, 0, 1}; }

    bool lock(std::size_t i, std::string& error, std::vector<std::string>& /*left*/) override {
        return step(error) && put(lockName(i), "");
    }
    bool unlock(std::size_t i, std::string& error) override {
        return step(error) && drop(lockName(i));
    }
    bool recover(platform::RecoveryReport& /*report*/) override { return true; }
    bool inspect(std::size_t i, bool& exists, std::string& error) override {
        exists = folder_.count(kNames[i]) != 0;
        return step(error);
    }
    bool writeRecord(std::string& error) override { return step(error) && put(".record", "r"); }
    bool removeRecord(std::string& error) override {
        recordGoneFirst += unflushed_ ? 1 : 0;
        return step(error) && drop(".record");
    }
    bool linkAside(std::size_t i, bool& linked, std::string& error) override {
        linked = false;
        if (!step(error)) {
            return false;
        }
        linked = links_;
        return !links_ || put(backupName(i), folder_.at(kNames[i]));
    }
    bool moveAside(std::size_t i, std::string& error) override {
        return step(error) && move(kNames[i], backupName(i));
    }
    bool putInPlace(std::size_t i, std::string& error) override {
        if (!step(error)) {
            if (partial_) {
                folder_.erase(kNames[i]);
            }
            return false;
        }
        return move("tmp-" + kNames[i], kNames[i]);
    }
    [[nodiscard]] bool earlierStands(std::size_t i) const override {
        return folder_.count(kNames[i]) != 0 && folder_.at(kNames[i]) == "old " + kNames[i];
    }
    bool restore(std::size_t i, std::string& error) override {
        return step(error) && move(backupName(i), kNames[i]);
    }
    bool removeNew(std::size_t i, std::string& error) override {
        return step(error) && drop(kNames[i]);
    }
    bool removeBackup(std::size_t i, std::string& error) override {
        return step(error) && drop(backupName(i));
    }
    bool flushFolders(std::string& error) override {
        if (!step(error)) {
            return false;
        }
        unflushed_ = false;
        return true;
    }

    inline static const std::vector<std::string> kNames{"out", "dist", "stat"};

private:
    bool step(std::string& error) {
        if (failing_.count(++calls) != 0) {
            error = "Input/output error";
            return false;
        }
        return true;
    }
    // Locks and the record are flushed on their own; the rest waits for
    // flushFolders.
    void changed(const std::string& name) {
        unflushed_ = unflushed_ || (name != ".record" && name.find(".lock") == std::string::npos);
    }
    bool put(const std::string& name, const std::string& content) {
        changed(name);
        folder_[name] = content;
        return true;
    }
    bool drop(const std::string& name) {
        changed(name);
        misuse += folder_.count(name) == 0 ? 1 : 0;
        return folder_.erase(name) == 1;
    }
    bool move(const std::string& from, const std::string& to) {
        if (folder_.count(from) == 0) {
            ++misuse;
            return false;
        }
        changed(to);
        folder_[to] = folder_.at(from);
        folder_.erase(from);
        return true;
    }

    std::map<std::string, std::string>& folder_;
    bool links_;
    bool partial_;
    std::set<int> failing_;
    bool unflushed_ = false;
};

struct Start {
    const char* label;
    // Needs one entry for each name in kNames, as FolderFor reads it by the same index.
    std::vector<bool> existing;  // which destinations hold an earlier file
    bool links;
    bool partial = false;
};

std::map<std::string, std::string> FolderFor(const Start& setup) {
    std::map<std::string, std::string> folder;
    for (std::size_t i = 0; i < FakeOperations::kNames.size(); ++i) {
        const std::string& name = FakeOperations::kNames[i];
        // The content tells the age and the owner, "new out" or "old out", so a later check can
        // see which version stands under which name.
        folder["tmp-" + name] = "new " + name;
        if (setup.existing[i]) {
            folder[name] = "old " + name;
        }
    }
    return folder;
}

bool Mentions(const std::string& text, const std::string& name) {
    return text.find(name) != std::string::npos;
}

// What a run of the plan left must agree with what it says.
void CheckTruth(const Start& setup, const std::map<std::string, std::string>& before,
                std::map<std::string, std::string> after, const CommitOutcome& outcome,
                const std::string& trial) {
    SCOPED_TRACE(std::string(setup.label) + ", " + trial);
    const std::vector<std::string>& names = FakeOperations::kNames;
    // A new file that was not put in place goes with its pending output.
    for (const std::string& name : names) {
        after.erase("tmp-" + name);
    }
    const std::string text = TextOf(names, outcome);
    std::set<std::string> explained(names.begin(), names.end());
    bool anyChanged = false;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        const bool holdsNew = after.count(name) != 0 && after.at(name) == "new " + name;
        EXPECT_EQ(holdsNew, outcome.replaced[i]) << name;
        if (outcome.ok || outcome.inPlace) {
            EXPECT_TRUE(holdsNew) << name;
        }
        if (setup.existing[i]) {
            const bool inPlace = after.count(name) != 0 && after.at(name) == "old " + name;
            const std::string& kept = outcome.kept[i];
            const bool keptNamed = !kept.empty() && after.count(kept) != 0 &&
                                   after.at(kept) == "old " + name && Mentions(text, kept);
            EXPECT_TRUE(inPlace || holdsNew || keptNamed) << name << " is lost";
            if (!outcome.ok && !outcome.inPlace) {
                EXPECT_TRUE(inPlace || keptNamed) << "the earlier " << name << " is lost";
            }
            explained.insert(kept);
        } else if (!holdsNew) {
            EXPECT_EQ(after.count(name), 0U) << name;
        }
        anyChanged = anyChanged || holdsNew || !outcome.kept[i].empty();
        if (holdsNew && !outcome.ok && !outcome.inPlace) {
            const std::size_t list = text.find("Only these now hold new results");
            ASSERT_NE(list, std::string::npos);
            EXPECT_TRUE(Mentions(text.substr(list), name)) << name;
        }
    }
    for (const std::string& left : outcome.left) {
        EXPECT_TRUE(Mentions(text, left)) << left;
    }
    // The record stays while any backup does, for a later run to put it
    // back or remove it; it goes otherwise, unless the names may not have
    // reached the disk or its removal failed and is named.
    bool backupLeft = false;
    for (const std::string& name : names) {
        backupLeft = backupLeft || after.count("." + name + ".old") != 0;
    }
    if (backupLeft) {
        EXPECT_EQ(after.count(".record"), 1U) << "a backup outlives the record";
    }
    if (after.count(".record") != 0) {
        bool named = backupLeft || (outcome.inPlace && !outcome.ok);
        for (const std::string& left : outcome.left) {
            named = named || left.rfind(".record (", 0) == 0;
        }
        EXPECT_TRUE(named) << "the record stays without a backup or a word";
        explained.insert(".record");
    }
    for (const auto& [name, content] : after) {
        bool named = explained.count(name) != 0;
        for (const std::string& left : outcome.left) {
            named = named || left.rfind(name + " (", 0) == 0;
        }
        EXPECT_TRUE(named) << name << " is left and not named";
    }
    if (!outcome.ok && !outcome.inPlace) {
        // A name that had no file is one that could not be created, which
        // says by itself that nothing was written.
        const bool created = outcome.failedWasNew && outcome.record == RecordTrouble::kNone;
        EXPECT_EQ(Mentions(text, "No file was changed."), !anyChanged && !created) << text;
        EXPECT_TRUE(Mentions(text, (created ? "cannot create " : "cannot replace ") +
                                       names[outcome.failed]) ||
                    Mentions(text, "cannot write the record"))
            << text;
        if (created) {
            EXPECT_FALSE(setup.existing[outcome.failed]) << text;
        }
    }
    if (outcome.inPlace && !outcome.ok) {
        EXPECT_TRUE(Mentions(text, "in place but may not survive a power cut")) << text;
    }
    if (!anyChanged && !outcome.ok && !outcome.inPlace) {
        for (const std::string& name : names) {
            EXPECT_EQ(after.count(name), before.count(name)) << name;
        }
    }
}

// Every operation of a three-file commit fails once, once together with the
// operation after it, which for most is the first step of the undoing, and
// once with every operation from it on, so that no failing step of the
// undoing goes unsaid.
TEST(CommitPlanTest, EveryFailureAndTheNextOneLeaveATruthfulOutcome) {
    const std::vector<Start> setups = {
        {"three earlier files", {true, true, true}, true},
        {"three earlier files without links", {true, true, true}, false},
        {"replacing can fail half done", {true, true, true}, true, true},
        {"only the middle one exists", {false, true, false}, true},
        {"no earlier files", {false, false, false}, true},
    };
    for (const Start& setup : setups) {
        std::map<std::string, std::string> clean = FolderFor(setup);
        FakeOperations counting(clean, setup.links, setup.partial, {});
        const CommitOutcome fine = RunCommit(counting);
        ASSERT_TRUE(fine.ok) << setup.label;
        CheckTruth(setup, FolderFor(setup), clean, fine, "no failure");
        for (int k = 1; k <= counting.calls; ++k) {
            std::set<int> onwards;
            for (int c = k; c <= counting.calls + 8; ++c) {
                onwards.insert(c);
            }
            const std::vector<std::pair<std::set<int>, std::string>> trials = {
                {{k}, ""}, {{k, k + 1}, " and next"}, {onwards, " and every later one"}};
            for (const auto& [failing, which] : trials) {
                std::map<std::string, std::string> folder = FolderFor(setup);
                FakeOperations ops(folder, setup.links, setup.partial, failing);
                const CommitOutcome outcome = RunCommit(ops);
                const std::string trial = "failing " + std::to_string(k) + which;
                CheckTruth(setup, FolderFor(setup), folder, outcome, trial);
                EXPECT_EQ(ops.misuse, 0) << setup.label << ", " << trial;
                EXPECT_EQ(ops.recordGoneFirst, 0) << setup.label << ", " << trial;
            }
        }
    }
}

// Two earlier files whose restoring fails after the third could not be
// put in place: both stay under the names that the message gives.
TEST(CommitPlanTest, BackupsThatCannotGoBackAreKeptAndNamed) {
    const Start start{"three earlier files", {true, true, true}, true};
    // Locks 3, inspections 3, the record, links 3 and two files in place:
    // the third put in place is call 13, followed by the removal of the
    // third backup link, the two restores and the folders' flush.
    std::map<std::string, std::string> folder = FolderFor(start);
    FakeOperations ops(folder, true, false, {13, 14, 15, 16, 17});
    const CommitOutcome outcome = RunCommit(ops);
    ASSERT_FALSE(outcome.ok);
    const std::string text = TextOf(FakeOperations::kNames, outcome);
    EXPECT_EQ(text,
              "Error: cannot replace stat (Input/output error). Only these now hold new results, "
              "as what stood there could not be put back: out, dist. The earlier file of out is "
              "kept as .out.old. The earlier file of dist is kept as .dist.old. These helper "
              "files could not be removed: .stat.old (Input/output error).");
    EXPECT_EQ(folder.at(".out.old"), "old out");
    EXPECT_EQ(folder.at(".dist.old"), "old dist");
    EXPECT_EQ(folder.at("stat"), "old stat");
    EXPECT_EQ(folder.count(".record"), 1U) << "the record went before the backups it names";
}

// A new name that cannot take its file, as one too long for the system to
// make, could not be created: said so, also where earlier files of the set
// were put back.
TEST(CommitPlanTest, ANewNameThatCannotBePutInPlaceWasNotCreated) {
    // Locks 3, inspections 3, the record, then out and dist in place: the
    // new stat is call 10.
    const Start none{"no earlier files", {false, false, false}, true};
    std::map<std::string, std::string> folder = FolderFor(none);
    FakeOperations ops(folder, true, false, {10});
    const CommitOutcome outcome = RunCommit(ops);
    EXPECT_EQ(TextOf(FakeOperations::kNames, outcome),
              "Error: cannot create stat (Input/output error). Please choose another name and "
              "press 'Process' button again.");
    EXPECT_EQ(folder.count("out"), 0U);
    EXPECT_EQ(folder.count("dist"), 0U);

    // With links 2 before the files: stat is call 12.
    const Start two{"two earlier files", {true, true, false}, true};
    folder = FolderFor(two);
    FakeOperations restored(folder, true, false, {12});
    EXPECT_EQ(TextOf(FakeOperations::kNames, RunCommit(restored)),
              "Error: cannot create stat (Input/output error). Please choose another name and "
              "press 'Process' button again.");
    EXPECT_EQ(folder.at("out"), "old out");
    EXPECT_EQ(folder.at("dist"), "old dist");

    // The earlier file of dist cannot be linked aside (call 9): dist stood
    // there and is one that could not be replaced.
    folder = FolderFor(two);
    FakeOperations replacing(folder, true, false, {9});
    EXPECT_EQ(TextOf(FakeOperations::kNames, RunCommit(replacing)),
              "Error: cannot replace dist (Input/output error). No file was changed.");
}

// A record that cannot be written, or an interrupted run's record that
// cannot be acted on, is said as such, not as a file that cannot be
// replaced.
TEST(CommitPlanTest, RecordTroubleHasMessagesOfItsOwn) {
    const Start start{"three earlier files", {true, true, true}, true};
    std::map<std::string, std::string> folder = FolderFor(start);
    FakeOperations ops(folder, true, false, {7});  // locks 3, inspections 3, the record
    const CommitOutcome written = RunCommit(ops);
    EXPECT_EQ(TextOf(FakeOperations::kNames, written),
              "Error: cannot write the record of the new set, .record (Input/output error). No "
              "file was changed.");

    CommitOutcome unusable;
    unusable.replaced.assign(3, false);
    unusable.kept.assign(3, {});
    unusable.record = RecordTrouble::kCannotActOn;
    unusable.recordName = "/data/.out.tavlo-commit";
    unusable.error = "the folder of dist is no longer where it names it";
    EXPECT_EQ(TextOf(FakeOperations::kNames, unusable),
              "Error: the record of an interrupted run, /data/.out.tavlo-commit, cannot be acted "
              "on (the folder of dist is no longer where it names it). No file was changed.");
}

}  // namespace
}  // namespace tavlo
