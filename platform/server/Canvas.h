// The box and the bounding shape of a canvas: under XWayland an X window that only grows, so that
// a change of a window's size is a change of its pixels alone (see NativeWindow::_OnCanvas,
// StandIn).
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

// The box of a canvas for a window shown at `now`: with room as large as the window above it and
// to its left, on the screen (`screen`), so that a later grow (an icon's, around its middle and
// up) changes the X window's size alone, at the same corner. mutter places the X window as X
// reports it and shows the buffer it has meanwhile: a canvas that moved showed the old picture at
// its new corner.
inline QRect FirstCanvasBox(const QRect& now, const QRect& screen)
{
    const int left = std::min(now.left(), std::max(now.left() - now.width(), screen.left()));
    const int top = std::min(now.top(), std::max(now.top() - now.height(), screen.top()));
    return QRect(QPoint(left, top), now.bottomRight());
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
