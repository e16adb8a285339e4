/*
 * Carries a set of file replacements through its phases and turns the result into status messages.
 * RunCommit keeps one index, failed, that equals the number of destinations while all goes well;
 * the first failure sets it, and the phases that would change more files are then skipped. What
 * was done to each destination is kept in steps, which Undo reads together with existed to choose
 * the reverse action. The resulting CommitOutcome is what the two report functions work from, with
 * its vectors indexed in the order of the set.
 */
#include "output/commit_plan.h"

namespace tavlo {

namespace {

// What the set has done to one destination so far.
enum class Step { kUntouched, kLinked, kMoved, kPlaced };

std::string Named(const std::string& name, const std::string& reason) {
    return name + " (" + reason + ")";
}

// Puts back what stood at each destination before the set, as far as it can.
void Undo(platform::CommitOperations& ops, const std::vector<bool>& existed,
          const std::vector<Step>& steps, CommitOutcome& outcome) {
    // A separate string, so that errors met while undoing do not replace the one that made the
    // commit fail.
    std::string error;
    for (std::size_t i = steps.size(); i-- > 0;) {
        switch (steps[i]) {
            case Step::kPlaced:
                // With an earlier file, restore brings it back; without one, the new file is
                // removed. If that fails the destination still holds the new result, and a backup
                // is named only where an earlier file existed.
                if (existed[i] ? !ops.restore(i, error) : !ops.removeNew(i, error)) {
                    outcome.replaced[i] = true;
                    if (existed[i]) {
                        outcome.kept[i] = ops.backupName(i);
                    }
                }
                break;
            case Step::kMoved:
                // The destination's name is free; its earlier file stays
                // under the backup name when it cannot go back.
                if (!ops.restore(i, error)) {
                    outcome.kept[i] = ops.backupName(i);
                }
                break;
            case Step::kLinked:
                // The step stays at kLinked when putInPlace fails, so the name itself is checked:
                // if the earlier file no longer stands there it is restored, otherwise only the
                // spare backup has to go.
                if (!ops.earlierStands(i)) {
                    if (!ops.restore(i, error)) {
                        outcome.kept[i] = ops.backupName(i);
                    }
                } else if (!ops.removeBackup(i, error)) {
                    outcome.left.push_back(Named(ops.backupName(i), error));
                }
                break;
            case Step::kUntouched:
                break;
        }
    }
}

}  // namespace

CommitOutcome RunCommit(platform::CommitOperations& ops) {
    const std::size_t n = ops.count();
    CommitOutcome outcome;
    // Sized before the first return, because ReportCommitFailure indexes both vectors even when a
    // lock could not be taken.
    outcome.replaced.assign(n, false);
    outcome.kept.assign(n, {});
    std::string error;

    // One order for every run, so that two runs that share some destinations
    // never each wait for the other.
    std::vector<std::size_t> held;
    // Releases only the locks in held, last taken first. A lock that cannot be released is listed
    // in left and does not change the result of the commit.
    auto unlockAll = [&] {
        for (std::size_t k = held.size(); k-- > 0;) {
            std::string reason;
            if (!ops.unlock(held[k], reason)) {
                outcome.left.push_back(Named(ops.lockName(held[k]), reason));
            }
        }
    };
    for (const std::size_t i : ops.lockOrder()) {
        if (!ops.lock(i, error, outcome.left)) {
            outcome.failed = i;
            outcome.error = error;
            unlockAll();
            return outcome;
        }
        held.push_back(i);
    }
    // Runs with every lock held and before inspect, so that existed describes the destinations as
    // they are after it.
    ops.recover(outcome.left);

    std::size_t failed = n;
    std::vector<bool> existed(n, false);
    for (std::size_t i = 0; i < n && failed == n; ++i) {
        bool exists = false;
        if (ops.inspect(i, exists, error)) {
            existed[i] = exists;
        } else {
            failed = i;
        }
    }
    bool recorded = false;
    // A record that cannot be written belongs to no single destination, so the first is named. The
    // test for n > 0 matters: in an empty set, index 0 would equal n and read as success.
    if (failed == n && n > 0) {
        recorded = ops.writeRecord(error);
        failed = recorded ? n : 0;
    }
    std::vector<Step> steps(n, Step::kUntouched);
    // Every earlier file gets its second name before anything is replaced,
    // so that any later failure can still put it back.
    for (std::size_t i = 0; i < n && failed == n; ++i) {
        bool linked = false;
        if (!existed[i]) {
            continue;
        }
        // Success with linked still false means no link was made; the step stays kUntouched, which
        // tells the next loop to move the file.
        if (!ops.linkAside(i, linked, error)) {
            failed = i;
        } else if (linked) {
            steps[i] = Step::kLinked;
        }
    }
    // Without links, an earlier file is moved aside just before its
    // replacement takes the name.
    for (std::size_t i = 0; i < n && failed == n; ++i) {
        if (existed[i] && steps[i] == Step::kUntouched) {
            if (!ops.moveAside(i, error)) {
                failed = i;
                break;
            }
            steps[i] = Step::kMoved;
        }
        if (!ops.putInPlace(i, error)) {
            failed = i;
            break;
        }
        // Replaces kLinked or kMoved; from here on existed alone tells Undo whether there is a
        // backup.
        steps[i] = Step::kPlaced;
    }

    std::string flushError;
    const bool flushed = ops.flushFolders(flushError);
    // Example with two linked destinations where the second putInPlace fails: failed is 1 and
    // steps are kPlaced, kLinked. Undo first drops the second backup if the earlier file still
    // stands, then restores the first destination.
    if (failed != n) {
        outcome.failed = failed;
        outcome.error = error;
        Undo(ops, existed, steps, outcome);
    } else {
        outcome.inPlace = true;
        // A failed flush is not undone: every new file has its name, so inPlace stays true while
        // ok is false.
        outcome.ok = flushed;
        if (!flushed) {
            outcome.error = flushError;
        }
        outcome.replaced.assign(n, true);
        for (std::size_t i = 0; i < n; ++i) {
            if (existed[i] && !ops.removeBackup(i, error)) {
                outcome.left.push_back(Named(ops.backupName(i), error));
            }
        }
    }
    // Comes after the backups are removed or put back, so the record is there for as long as this
    // run works on them, and before the locks are released.
    if (recorded && !ops.removeRecord(error)) {
        outcome.left.push_back(Named(ops.recordName(), error));
    }
    unlockAll();
    return outcome;
}

void ReportCommitFailure(const std::vector<StatusFile>& names, const CommitOutcome& outcome,
                         ProcessResult& result) {
    const auto of = [&names](std::size_t i) { return names[i]; };
    result.ok = false;
    // Additions gathered earlier are dropped, so the list holds only what this commit did.
    result.additions.clear();
    if (outcome.inPlace) {
        result.outcome = StatusMessage{StatusKind::NotFlushed};
        result.outcome.reason = outcome.error;
    } else {
        result.outcome = StatusMessage{StatusKind::CannotReplace};
        result.outcome.file = of(outcome.failed);
        result.outcome.reason = outcome.error;
        StatusMessage changed{StatusKind::OnlyTheseReplaced};
        std::vector<StatusMessage> kept;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (outcome.replaced[i]) {
                changed.files.push_back(of(i));
            }
            if (!outcome.kept[i].empty()) {
                // Both kinds name the backup; they differ in whether the destination holds the new
                // result or has no file under its name.
                StatusMessage k{outcome.replaced[i] ? StatusKind::EarlierFileKept
                                                    : StatusKind::FileMissingEarlierKept};
                k.file = of(i);
                k.other.path = outcome.kept[i];
                kept.push_back(std::move(k));
            }
        }
        // When only kept has entries, the message about replaced files is left out, since its list
        // would be empty.
        if (changed.files.empty() && kept.empty()) {
            result.additions.push_back(StatusMessage{StatusKind::NothingChanged});
        } else if (!changed.files.empty()) {
            result.additions.push_back(std::move(changed));
        }
        result.additions.insert(result.additions.end(), kept.begin(), kept.end());
    }
    if (!outcome.left.empty()) {
        StatusMessage left{StatusKind::HelperFilesLeft};
        for (const std::string& name : outcome.left) {
            left.files.push_back({{}, name});
        }
        result.additions.push_back(std::move(left));
    }
}

void ReportHelperFilesLeft(const CommitOutcome& outcome, std::vector<StatusMessage>& warnings) {
    for (const std::string& name : outcome.left) {
        StatusMessage m{StatusKind::HelperFileLeft};
        // Holds the whole entry, name and reason together, and not a bare path.
        m.file.path = name;
        warnings.push_back(std::move(m));
    }
}

}  // namespace tavlo
