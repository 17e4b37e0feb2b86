// How window frames become native pixels, and the size of the decoration the server draws.
#pragma once

#include <cmath>

#include <interface/InterfaceDefs.h>
#include <interface/Rect.h>
#include <support/SupportDefs.h>

namespace BPrivate {

// The one rounding from platform coordinates to pixels, used by clients and server alike.
inline int32 PixelCoord(float value)
{
    return int32(std::floor(value + 0.5f));
}

struct PixelBox {
    int32 x = 0;
    int32 y = 0;
    int32 width = 0;
    int32 height = 0;

    bool operator==(const PixelBox&) const = default;
};

// The pixels a content rectangle covers: from the rounded left-top to the rounded
// right-bottom, both included; at least one pixel each way.
inline PixelBox ContentPixels(BRect frame)
{
    PixelBox box;
    box.x = PixelCoord(frame.left);
    box.y = PixelCoord(frame.top);
    int32 right = PixelCoord(frame.right);
    int32 bottom = PixelCoord(frame.bottom);
    box.width = right >= box.x ? right - box.x + 1 : 1;
    box.height = bottom >= box.y ? bottom - box.y + 1 : 1;
    return box;
}

// The border and tab the server draws around the content for the looks it decorates itself.
struct Decoration {
    int32 left = 0;
    int32 top = 0;
    int32 right = 0;
    int32 bottom = 0;
    int32 tabHeight = 0;  // part of `top`, above the border
};

inline constexpr int32 kBorderWidth = 1;
inline constexpr int32 kTabHeight = 18;

inline Decoration DecorationOf(window_look look)
{
    Decoration d;
    if (look == B_BORDERED_WINDOW_LOOK || look == B_FLOATING_WINDOW_LOOK)
        d.left = d.top = d.right = d.bottom = kBorderWidth;
    if (look == B_FLOATING_WINDOW_LOOK) {
        d.tabHeight = kTabHeight;
        d.top += kTabHeight;
    }
    return d;
}

// The native window's box for a content frame and look.
inline PixelBox NativePixels(BRect frame, window_look look)
{
    PixelBox box = ContentPixels(frame);
    Decoration d = DecorationOf(look);
    box.x -= d.left;
    box.y -= d.top;
    box.width += d.left + d.right;
    box.height += d.top + d.bottom;
    return box;
}

// Looks that the window manager decorates (with a title bar and close button).
inline bool IsManagerDecorated(window_look look)
{
    return look == B_TITLED_WINDOW_LOOK || look == B_DOCUMENT_WINDOW_LOOK
        || look == B_MODAL_WINDOW_LOOK;
}

}  // namespace BPrivate
