// The dialog's wording of a run's outcome. The status label has room for
// three lines of the dialog font, while Tavlo's own refusals name whole paths
// and can run to five. The label words those with the files' base names and
// short advice, and shortens names further only where that still does not
// fit; the dialog keeps the full text beside it. The seven texts for missing
// names and the success text are shown as they are.
#pragma once

#include <functional>

#include "platform/win_defs.h"
#include "tavlo/tavlo.h"

// True when the text, wrapped as the label wraps it, fits the label.
using LabelFits = std::function<bool(const CString& text)>;

// The label's text: the outcome and the first warning, which may be the only
// sign of a misread file, without the file's name where the whole line does
// not fit.
CString StatusLabelText(const tavlo::ProcessResult& result, const LabelFits& fits);

// The full text: the outcome in the dialog's words and every warning, one a
// line.
CString StatusFullText(const tavlo::ProcessResult& result);
