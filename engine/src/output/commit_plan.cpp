#include "output/commit_plan.h"

#include <algorithm>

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
    outcome.replaced.assign(n, false);
    outcome.kept.assign(n, {});
    std::string error;

    // One order for every run, so that two runs that share some destinations
    // never each wait for the other.
    std::vector<std::size_t> held;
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
    platform::RecoveryReport recovery;
    const bool recovered = ops.recover(recovery);
    outcome.left.insert(outcome.left.end(), recovery.left.begin(), recovery.left.end());
    outcome.inDoubt = std::move(recovery.inDoubt);
    if (!recovered) {
        outcome.record = RecordTrouble::kCannotActOn;
        outcome.recordName = recovery.record;
        outcome.error = recovery.error;
        unlockAll();
        return outcome;
    }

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
    if (failed == n && n > 0) {
        recorded = ops.writeRecord(error);
        failed = recorded ? n : 0;
        if (!recorded) {
            outcome.record = RecordTrouble::kCannotWrite;
            outcome.recordName = ops.recordName();
        }
    }
    const bool inspected = failed == n;
    std::vector<Step> steps(n, Step::kUntouched);
    // Every earlier file gets its second name before anything is replaced,
    // so that any later failure can still put it back.
    for (std::size_t i = 0; i < n && failed == n; ++i) {
        bool linked = false;
        if (!existed[i]) {
            continue;
        }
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
        steps[i] = Step::kPlaced;
    }

    // The record outlives every backup that it names, on the disk too, so
    // that a backup left by a failure here or a power cut is always found
    // and put back or removed by a later run.
    bool keepRecord = false;
    std::string flushError;
    if (failed != n) {
        outcome.failed = failed;
        outcome.error = error;
        outcome.failedWasNew = inspected && !existed[failed];
        const std::size_t before = outcome.left.size();
        Undo(ops, existed, steps, outcome);
        keepRecord = outcome.left.size() != before;
        for (const std::string& kept : outcome.kept) {
            keepRecord = keepRecord || !kept.empty();
        }
        // The undo must last through a power cut as the moves would have.
        const bool moved = std::any_of(steps.begin(), steps.end(),
                                       [](Step step) { return step != Step::kUntouched; });
        if (moved && !ops.flushFolders(flushError) && !keepRecord) {
            outcome.left.push_back(Named(ops.recordName(), flushError));
            keepRecord = true;
        }
    } else {
        const bool flushed = ops.flushFolders(flushError);
        outcome.inPlace = true;
        outcome.ok = flushed;
        if (!flushed) {
            outcome.error = flushError;
        }
        outcome.replaced.assign(n, true);
        bool anyBackup = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (existed[i]) {
                anyBackup = true;
                if (!ops.removeBackup(i, error)) {
                    outcome.left.push_back(Named(ops.backupName(i), error));
                    keepRecord = true;
                }
            }
        }
        // A record removed before its backups' removal is on the disk
        // could leave a backup that nothing names.
        if (anyBackup && !keepRecord && flushed && !ops.flushFolders(flushError)) {
            outcome.left.push_back(Named(ops.recordName(), flushError));
            keepRecord = true;
        }
        keepRecord = keepRecord || !flushed;
    }
    if (recorded && !keepRecord && !ops.removeRecord(error)) {
        outcome.left.push_back(Named(ops.recordName(), error));
    }
    unlockAll();
    return outcome;
}

void ReportCommitFailure(const std::vector<StatusFile>& names, const CommitOutcome& outcome,
                         ProcessResult& result) {
    const auto of = [&names](std::size_t i) { return names[i]; };
    result.ok = false;
    result.additions.clear();
    if (outcome.inPlace) {
        result.outcome = StatusMessage{StatusKind::NotFlushed};
        result.outcome.reason = outcome.error;
    } else if (outcome.record != RecordTrouble::kNone) {
        result.outcome = StatusMessage{outcome.record == RecordTrouble::kCannotWrite
                                           ? StatusKind::CannotWriteRecord
                                           : StatusKind::RecordUnusable};
        result.outcome.file.path = outcome.recordName;
        result.outcome.reason = outcome.error;
    } else {
        // A name that had no file, such as one too long for the system to
        // make, is one that could not be created.
        result.outcome = StatusMessage{outcome.failedWasNew ? StatusKind::CannotCreate
                                                            : StatusKind::CannotReplace};
        result.outcome.file = of(outcome.failed);
        result.outcome.reason = outcome.error;
        StatusMessage changed{StatusKind::OnlyTheseReplaced};
        std::vector<StatusMessage> kept;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (outcome.replaced[i]) {
                changed.files.push_back(of(i));
            }
            if (!outcome.kept[i].empty()) {
                StatusMessage k{outcome.replaced[i] ? StatusKind::EarlierFileKept
                                                    : StatusKind::FileMissingEarlierKept};
                k.file = of(i);
                k.other.path = outcome.kept[i];
                kept.push_back(std::move(k));
            }
        }
        // "cannot create" says by itself that nothing was written.
        if (changed.files.empty() && kept.empty() && !outcome.failedWasNew) {
            result.additions.push_back(StatusMessage{StatusKind::NothingChanged});
        } else if (!changed.files.empty()) {
            result.additions.push_back(std::move(changed));
        }
        result.additions.insert(result.additions.end(), kept.begin(), kept.end());
    }
    ReportKeptInDoubt(outcome.inDoubt, result.warnings);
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
        m.file.path = name;
        warnings.push_back(std::move(m));
    }
    ReportKeptInDoubt(outcome.inDoubt, warnings);
}

void ReportKeptInDoubt(const std::vector<std::string>& names,
                       std::vector<StatusMessage>& warnings) {
    for (const std::string& name : names) {
        StatusMessage m{StatusKind::KeptInDoubt};
        m.file.path = name;
        warnings.push_back(std::move(m));
    }
}

}  // namespace tavlo
