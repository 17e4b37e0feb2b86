// BRect: an inclusive float rectangle; a span is right - left, one less than its pixel count.
#pragma once

#include <interface/Point.h>
#include <support/SupportDefs.h>

class BRect {
public:
    float left;
    float top;
    float right;
    float bottom;

    // The default rectangle is invalid (right < left), as the platform's callers expect.
    constexpr BRect() : left(0), top(0), right(-1), bottom(-1) {}
    constexpr BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    constexpr BRect(BPoint leftTop, BPoint rightBottom)
        : left(leftTop.x), top(leftTop.y), right(rightBottom.x), bottom(rightBottom.y)
    {
    }

    void Set(float l, float t, float r, float b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }

    constexpr BPoint LeftTop() const { return BPoint(left, top); }
    constexpr BPoint RightBottom() const { return BPoint(right, bottom); }
    constexpr BPoint LeftBottom() const { return BPoint(left, bottom); }
    constexpr BPoint RightTop() const { return BPoint(right, top); }
    void SetLeftTop(BPoint p)
    {
        left = p.x;
        top = p.y;
    }
    void SetRightBottom(BPoint p)
    {
        right = p.x;
        bottom = p.y;
    }

    constexpr float Width() const { return right - left; }
    constexpr float Height() const { return bottom - top; }
    // The spans rounded up to whole pixels, as bitmaps size their rows and columns.
    int32 IntegerWidth() const;
    int32 IntegerHeight() const;
    // Width() + 1 by Height() + 1, as a point (x: columns, y: rows).
    BPoint Size() const { return BPoint(Width() + 1, Height() + 1); }

    constexpr bool IsValid() const { return left <= right && top <= bottom; }

    BRect& OffsetBy(float dx, float dy);
    BRect& OffsetBy(BPoint delta) { return OffsetBy(delta.x, delta.y); }
    BRect& OffsetTo(float x, float y);
    BRect& OffsetTo(BPoint where) { return OffsetTo(where.x, where.y); }
    BRect& InsetBy(float dx, float dy);
    BRect& InsetBy(BPoint delta) { return InsetBy(delta.x, delta.y); }
    BRect OffsetByCopy(float dx, float dy) const;
    BRect OffsetToCopy(float x, float y) const;
    BRect InsetByCopy(float dx, float dy) const;

    bool Contains(BPoint p) const;
    bool Contains(BRect r) const;
    bool Intersects(BRect r) const;

    // Intersection and bounding union.
    BRect operator&(BRect r) const;
    BRect operator|(BRect r) const;

    constexpr bool operator==(const BRect& r) const
    {
        return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
    }
    constexpr bool operator!=(const BRect& r) const { return !(*this == r); }

    void PrintToStream() const;
};
