// BRect: the operations that are not trivial enough for the header.
#include <interface/Rect.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

// Does the arithmetic of a rectangle whose edges belong to it. The in-place operations return the
// object for chaining, and each Copy variant applies the same operation to a local copy. Results
// are not forced to be valid: too large an inset gives right < left or bottom < top, which
// IsValid() reports.
int32 BRect::IntegerWidth() const
{
    return int32(std::ceil(right - left));
}

int32 BRect::IntegerHeight() const
{
    return int32(std::ceil(bottom - top));
}

BRect& BRect::OffsetBy(float dx, float dy)
{
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
    return *this;
}

BRect& BRect::OffsetTo(float x, float y)
{
    // The far edges come first, while left and top still hold their old values: 2 to 5 moved to 10
    // gives right 13, then left 10.
    right = x + (right - left);
    bottom = y + (bottom - top);
    left = x;
    top = y;
    return *this;
}

BRect& BRect::InsetBy(float dx, float dy)
{
    left += dx;
    right -= dx;
    top += dy;
    bottom -= dy;
    return *this;
}

BRect BRect::OffsetByCopy(float dx, float dy) const
{
    BRect r(*this);
    return r.OffsetBy(dx, dy);
}

BRect BRect::OffsetToCopy(float x, float y) const
{
    BRect r(*this);
    return r.OffsetTo(x, y);
}

BRect BRect::InsetByCopy(float dx, float dy) const
{
    BRect r(*this);
    return r.InsetBy(dx, dy);
}

bool BRect::Contains(BPoint p) const
{
    return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
}

bool BRect::Contains(BRect r) const
{
    return r.IsValid() && r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
}

bool BRect::Intersects(BRect r) const
{
    // Shared edges count: spans 0 to 10 and 10 to 20 intersect.
    return IsValid() && r.IsValid() && r.left <= right && r.right >= left && r.top <= bottom
        && r.bottom >= top;
}

BRect BRect::operator&(BRect r) const
{
    // Disjoint spans give an invalid result: 0 to 4 and 6 to 9 yield left 6, right 4.
    return BRect(std::max(left, r.left), std::max(top, r.top), std::min(right, r.right),
        std::min(bottom, r.bottom));
}

BRect BRect::operator|(BRect r) const
{
    return BRect(std::min(left, r.left), std::min(top, r.top), std::max(right, r.right),
        std::max(bottom, r.bottom));
}

void BRect::PrintToStream() const
{
    std::printf("BRect(l:%.1f, t:%.1f, r:%.1f, b:%.1f)\n", left, top, right, bottom);
}
