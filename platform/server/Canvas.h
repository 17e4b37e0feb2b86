// The box of a canvas: under XWayland an X window that only grows, so that a change of a window's
// size is a change of its pixels alone (see NativeWindow::_OnCanvas, StandIn).
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include <QRect>

#include <xcb/xcb.h>

namespace BPrivate {

// The X box of a canvas that held a window at `was` and holds it at `now` (root coordinates):
// moved with the window when it only moves, grown to hold both boxes when its size changes, and
// the window's own box again past four times its size either way.
inline QRect CanvasBox(const QRect& canvas, const QRect& was, const QRect& now)
{
    const QRect both = now.size() == was.size() ? canvas.translated(now.topLeft() - was.topLeft())
                                                : canvas.united(now);
    return both.width() <= 4 * now.width() && both.height() <= 4 * now.height() ? both : now;
}

// The bounding shape of a canvas: the shape shown now and the one shown before it. A compositor
// applies a shape before or after the pixels it goes with (transparent outside it), so neither
// picture is cut. A change that shows the same shape again keeps the one before: the pixels of
// the change before may not have come yet.
class CanvasShape {
public:
    // The bounding shape once `now` (in the X window's coordinates) is shown.
    std::vector<xcb_rectangle_t> Show(std::vector<xcb_rectangle_t> now)
    {
        const auto same = [](const xcb_rectangle_t& a, const xcb_rectangle_t& b) {
            return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
        };
        if (!std::equal(now.begin(), now.end(), fNow.begin(), fNow.end(), same))
            fBefore = std::exchange(fNow, std::move(now));
        std::vector<xcb_rectangle_t> both = fNow;
        both.insert(both.end(), fBefore.begin(), fBefore.end());
        return both;
    }
    // Nothing shown before: the X window is new, or changed its size.
    void Clear()
    {
        fNow.clear();
        fBefore.clear();
    }

private:
    std::vector<xcb_rectangle_t> fNow, fBefore;
};

}  // namespace BPrivate
