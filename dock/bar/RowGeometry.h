// The icon row's formulas: halves truncated toward zero before they enter float arithmetic.
#pragma once

#include <interface/Rect.h>
#include <support/SupportDefs.h>

namespace row {

inline int32 half(int32 x)
{
    return x / 2; // C++ division truncates toward zero: half(-7) == -3
}

// The top of every icon at rest, so that a zoomed icon ends ten units above the screen's bottom.
inline float top(float screenHeight, int32 size, int32 expanded)
{
    return screenHeight - expanded + half(expanded - size) - 10;
}

// The left edge of the icon at index i of a row of n icons.
inline float left(float screenWidth, int32 n, int32 size, int32 i)
{
    return (screenWidth - float(n * size)) * 0.5f + float(i * size);
}

// An image is shaped when the area of its bounds, in spans (one less than the pixel counts), is
// at most 22500: a 151 x 151 image still is, a 152 x 151 one is not.
inline bool IsShaped(BRect imageBounds)
{
    return (imageBounds.right - imageBounds.left) * (imageBounds.bottom - imageBounds.top) <= 22500;
}

} // namespace row
