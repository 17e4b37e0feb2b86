// copy_bitmap's rounding and clipping of the source rectangle and destination point.
#pragma once

#include <interface/Point.h>
#include <interface/Rect.h>
#include <support/SupportDefs.h>

namespace BExperimental {

struct copy_area {
    int64 left, top, right, bottom;  // source pixels
    int64 x, y;                      // destination pixel of (left, top)
    bool empty() const { return right < left || bottom < top; }
};

// Rounds the six coordinates to whole pixels (floor(c + 0.5)), then clips negative coordinates
// and the destination side: the copy ends at the destination's last column and row.
copy_area clip_copy(BRect source_rect, BPoint dest_point, int64 dst_last_column,
    int64 dst_last_row);

}  // namespace BExperimental
