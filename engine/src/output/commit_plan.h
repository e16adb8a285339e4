// Replacing the result files of a run, all or none: the one order of the
// steps for every system, over the file operations of platform/
// commit_operations.h.
//
// The locks of all destinations are taken in one order; a record of the set
// is written to the disk; every earlier file gets a second name (a link, or
// where the file system has none, a move just before its replacement); each
// new file takes its destination's name; the folders are flushed; the
// backups, the record and the locks are removed. When a step fails, what was
// done is undone, and what could not be undone is said: a destination that
// now holds its new result, an earlier file kept under its backup name, a
// helper file that could not be removed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/commit_operations.h"
#include "tavlo/tavlo.h"

namespace tavlo {

// A record of the set that stopped it before any move.
enum class RecordTrouble {
    kNone,
    kCannotWrite,  // this run's record could not be written
    kCannotActOn,  // an interrupted run's record stands that cannot be acted on
};

struct CommitOutcome {
    // Every destination holds its new result and the folders were flushed.
    bool ok = false;
    // Every destination holds its new result; when !ok, flushing a folder
    // failed (`error`), so that a power cut may still undo the names.
    bool inPlace = false;
    // When !ok and !inPlace: the destination that could not be replaced and
    // the reason.
    std::size_t failed = 0;
    std::string error;
    // The failed destination had no earlier file: it could not be created.
    bool failedWasNew = false;
    // For every destination: whether it holds its new result, and the name
    // under which its earlier file was kept because it could not be put back
    // (empty where it was put back or never moved).
    std::vector<bool> replaced;
    std::vector<std::string> kept;
    // Helper files that could not be removed, each as "NAME (reason)".
    std::vector<std::string> left;
    // Files of an interrupted run's set kept as they may not be its own.
    std::vector<std::string> inDoubt;
    // When the record stopped the set: which trouble, and the record's name
    // (with the reason in `error`).
    RecordTrouble record = RecordTrouble::kNone;
    std::string recordName;
};

CommitOutcome RunCommit(platform::CommitOperations& ops);

// Reports a commit that did not end with every result in place and flushed:
// its outcome and what changed, truthfully, as additions; `names` are the
// destinations in the order of the set.
void ReportCommitFailure(const std::vector<StatusFile>& names, const CommitOutcome& outcome,
                         ProcessResult& result);
// Adds one warning for each helper file that could not be removed, and for
// each file kept in doubt.
void ReportHelperFilesLeft(const CommitOutcome& outcome, std::vector<StatusMessage>& warnings);
void ReportKeptInDoubt(const std::vector<std::string>& names, std::vector<StatusMessage>& warnings);

}  // namespace tavlo
