// BPoint: constraining to a rectangle and printing.
#include <interface/Point.h>
#include <interface/Rect.h>

#include <algorithm>
#include <cstdio>

void BPoint::ConstrainTo(BRect rect)
{
    x = std::max(std::min(x, rect.right), rect.left);
    y = std::max(std::min(y, rect.bottom), rect.top);
}

void BPoint::PrintToStream() const
{
    std::printf("BPoint(x:%.1f, y:%.1f)\n", x, y);
}
