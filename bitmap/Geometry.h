// How the toolkit measures a bitmap: pixel counts from its bounds, and the extent of its data.
#pragma once

#include <interface/Bitmap.h>

#include <algorithm>
#include <cstdint>

namespace BExperimental::geometry {

// The integer part of a count, toward zero; negative counts and NaN are 0, huge ones saturate.
inline int32 whole(float count)
{
    if (!(count > 0))
        return 0;
    if (count >= 2147483520.0f)
        return INT32_MAX;
    return int32(count);
}

inline int32 truncated_width(BRect b)
{
    return whole(b.right - b.left + 1);
}

inline int32 truncated_height(BRect b)
{
    return whole(b.bottom - b.top + 1);
}

inline int32 rounded_width(BRect b)
{
    return whole(b.right - b.left + 1.5f);
}

inline int32 rounded_height(BRect b)
{
    return whole(b.bottom - b.top + 1.5f);
}

// A bitmap's pixel data as the operations address it. A bitmap without data (its InitCheck
// failed) is an empty plane, so no operation touches memory through it.
struct plane {
    uint8* bits = nullptr;
    int64 length = 0;
    int64 bpr = 0;

    // Whole rows in the data, and pixels of `bpp` bytes that one row holds.
    int64 rows() const { return bpr > 0 ? length / bpr : 0; }
    int64 columns(int32 bpp) const { return bpr > 0 ? bpr / bpp : 0; }
    uint8* at(int64 offset) const { return bits + offset; }
};

inline plane plane_of(const BBitmap* bitmap)
{
    plane p;
    p.bits = static_cast<uint8*>(bitmap->Bits());
    if (p.bits == nullptr || bitmap->BitsLength() <= 0 || bitmap->BytesPerRow() <= 0)
        return plane{};
    p.length = bitmap->BitsLength();
    p.bpr = bitmap->BytesPerRow();
    return p;
}

// Counts no larger than the data holds: a bitmap whose bounds claim more is read only as far as
// its data goes.
inline int64 columns_within(const plane& p, int64 count, int32 bpp)
{
    return std::min(count, p.columns(bpp));
}

inline int64 rows_within(const plane& p, int64 count)
{
    return std::min(count, p.rows());
}

}  // namespace BExperimental::geometry
