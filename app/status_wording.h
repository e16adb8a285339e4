// The status label's wording of a status text. The label has room for three
// lines of the dialog font, while Tavlo's own refusals name whole paths and
// can run to five. The label shows those with the files' base names and short
// wording, and shortens names further only where that still does not fit;
// the dialog keeps the full text beside it. The seven texts for missing names
// and the success text are shown as they are.
#pragma once

#include <functional>
#include <vector>

#include "platform/win_defs.h"

// True when the text, wrapped as the label wraps it, fits the label.
using LabelFits = std::function<bool(const CString& text)>;

// The label's wording of the status text of a run with these three names.
CString StatusLabelText(const CString& status, bool succeeded, const std::vector<CString>& names,
                        const LabelFits& fits);
