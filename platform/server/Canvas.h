// The box of a canvas: under XWayland an X window that only grows, so that a change of a window's
// size is a change of its pixels alone (see NativeWindow::_OnCanvas, StandIn).
#pragma once

#include <QRect>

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

}  // namespace BPrivate
