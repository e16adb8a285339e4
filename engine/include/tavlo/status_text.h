// The texts of a run's outcome and warnings, worded for each front end from
// the table of status messages. A front end words the data of a
// ProcessResult with these; no text is ever read back.
#pragma once

#include <functional>
#include <string>

#include "tavlo/tavlo.h"

namespace tavlo {

enum class StatusForm {
    Dialog,       // the dialog's texts, exactly
    CommandLine,  // the dialog's without the advice about the dialog's buttons
    Label,        // the status label's shorter wording: short advice and roles
    Nameless,     // the label's, a warning without the file it names first
};

// How a text shows a path; by default whole, as ShownPath gives it.
using PathWording = std::function<std::string(const std::string& path)>;

// A path as every text shows it: control characters are written as escapes,
// so that a name cannot fake a line of a status text.
std::string ShownPath(const std::string& path);

// The text of one message, without additions.
std::string MessageText(const StatusMessage& message, StatusForm form,
                        const PathWording& path = nullptr);

// The outcome's text with its additions.
std::string OutcomeText(const ProcessResult& result, StatusForm form,
                        const PathWording& path = nullptr);

// The warnings, one a line; empty when there are none.
std::string WarningsText(const ProcessResult& result, StatusForm form);

// True when the status label shows the kind's text as the dialog words it,
// whatever room it has: the missing names and the success.
bool ShownAsIs(StatusKind kind);

// True when the table of status messages has the texts of the kind.
bool HasTexts(StatusKind kind);

}  // namespace tavlo
