// Where a dialog goes to be centred.
#pragma once

#include "win_defs.h"

// The top-left corner that centres a window of size frame over area, moved
// as little as needed to keep the window whole within workArea; where the
// window is larger than the work area its top-left corner stays inside.
// Rectangles exclude their right and bottom edges.
CPoint CentredOrigin(const CRect& area, const CRect& workArea, CSize frame);
