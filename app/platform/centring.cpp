/*
 * Centres a frame over an area, then shifts it into the work area.
 */
#include "centring.h"

#include <algorithm>

CPoint CentredOrigin(const CRect& area, const CRect& workArea, CSize frame) {
    int x = area.left + (area.Width() - frame.cx) / 2;
    int y = area.top + (area.Height() - frame.cy) / 2;
    // The left edge is applied last, so it wins when the frame is too wide.
    x = std::max(workArea.left, std::min(x, workArea.right - frame.cx));
    y = std::max(workArea.top, std::min(y, workArea.bottom - frame.cy));
    return {x, y};
}
