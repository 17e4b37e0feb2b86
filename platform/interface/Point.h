// BPoint: a float position in a view, window or screen coordinate system.
#pragma once

#include <support/SupportDefs.h>

class BRect;

class BPoint {
public:
    float x;
    float y;

    constexpr BPoint() : x(0), y(0) {}
    constexpr BPoint(float X, float Y) : x(X), y(Y) {}

    void Set(float X, float Y)
    {
        x = X;
        y = Y;
    }

    // Moves the point into the rectangle, to the nearest edge where it lies outside.
    void ConstrainTo(BRect rect);
    void PrintToStream() const;

    constexpr BPoint operator+(const BPoint& p) const { return BPoint(x + p.x, y + p.y); }
    constexpr BPoint operator-(const BPoint& p) const { return BPoint(x - p.x, y - p.y); }
    constexpr BPoint operator-() const { return BPoint(-x, -y); }
    BPoint& operator+=(const BPoint& p)
    {
        x += p.x;
        y += p.y;
        return *this;
    }
    BPoint& operator-=(const BPoint& p)
    {
        x -= p.x;
        y -= p.y;
        return *this;
    }
    constexpr bool operator==(const BPoint& p) const { return x == p.x && y == p.y; }
    constexpr bool operator!=(const BPoint& p) const { return !(*this == p); }
};

inline constexpr BPoint B_ORIGIN(0, 0);
