// mix_bitmaps' checks and its table of methods by colour space, shared by every path.
#pragma once

#include <interface/Bitmap.h>

namespace BExperimental {

enum class mix_method {
    refused,
    bytewise,
    words565,
    words555,
    palette
};

// Refused unless all three bitmaps share BitsLength and ColorSpace (compared in that order,
// dst with a, then dst with b) and the space is one the mix handles.
inline mix_method mix_method_for(const BBitmap* dst, const BBitmap* a, const BBitmap* b)
{
    if (dst->BitsLength() != a->BitsLength() || dst->BitsLength() != b->BitsLength()
        || dst->ColorSpace() != a->ColorSpace() || dst->ColorSpace() != b->ColorSpace())
        return mix_method::refused;
    switch (dst->ColorSpace()) {
        case B_GRAY8:
        case B_RGB24:
        case B_RGB32:
        case B_RGB24_BIG:
        case B_RGB32_BIG:
        case B_RGBA32:
        case B_RGBA32_BIG:
            return mix_method::bytewise;
        case B_RGB16:
            return mix_method::words565;
        case B_RGB15:
        case B_RGBA15:
            return mix_method::words555;
        case B_CMAP8:
            return mix_method::palette;
        default:
            return mix_method::refused;
    }
}

}  // namespace BExperimental
