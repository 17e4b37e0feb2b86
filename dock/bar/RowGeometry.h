// The icon row's formulas: halves truncated toward zero before they enter float arithmetic.
#pragma once

#include <interface/Rect.h>
#include <support/SupportDefs.h>

#include <algorithm>

namespace row {

inline int32 half(int32 x)
{
    return x / 2;  // C++ division truncates toward zero: half(-7) == -3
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

// The bar's right edge: icons at rest stand right of it.
inline constexpr float kBarRight = 70;

// The resting size of a row of n icons of `size`: `size` when the centred row starts right of the
// bar (and so ends inside the screen); otherwise the largest size that does, so that every icon
// can be reached. The saved size stays as it is; the row takes it back once it fits again.
inline int32 FittingSize(float screenWidth, int32 n, int32 size)
{
    if (n <= 0 || left(screenWidth, n, size, 0) > kBarRight)
        return size;
    const int32 fitting = int32((screenWidth - 2 * (kBarRight + 1)) / float(n));
    return std::clamp<int32>(fitting, 1, size);
}

// An image is shaped when the area of its bounds, in spans (one less than the pixel counts), is
// at most 22500: a 151 x 151 image still is, a 152 x 151 one is not.
inline bool IsShaped(BRect imageBounds)
{
    return (imageBounds.right - imageBounds.left) * (imageBounds.bottom - imageBounds.top) <= 22500;
}

}  // namespace row
