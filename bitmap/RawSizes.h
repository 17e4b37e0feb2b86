// The raw pixel sizes with which copy_bitmap copies whole rows of equal colour spaces.
#pragma once

#include <interface/GraphicsDefs.h>

namespace BExperimental {

// Bytes per pixel for the row copy, or 0 where copying goes pixel by pixel (the big-endian
// 16-bit spaces among them).
inline int32 raw_bytes_per_pixel(color_space space)
{
    switch (space) {
        case B_GRAY8:
        case B_CMAP8:
            return 1;
        case B_RGB16:
        case B_RGB15:
        case B_RGBA15:
            return 2;
        case B_RGB24:
        case B_RGB24_BIG:
            return 3;
        case B_RGB32:
        case B_RGB32_BIG:
        case B_RGBA32:
        case B_RGBA32_BIG:
            return 4;
        default:
            return 0;
    }
}

}  // namespace BExperimental
