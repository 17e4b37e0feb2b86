// A window's picture held on screen by a window of our own while a window manager applies the
// window's new geometry: the manager does so in its own time, after the server was let go, and
// until the window has been drawn at its new size a compositor would show its old pixels at the
// new place. Main thread only.
#pragma once

#include <vector>

#include <QImage>

#include <xcb/xcb.h>

#include <server/NativeGeometry.h>

namespace BPrivate {

class StandIn {
public:
    StandIn() = default;
    ~StandIn();
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    // Shows `image` (premultiplied ARGB) at `box` on the root, cut to `shape` (its own pixels;
    // none: unshaped), stacked right above `above`, taking no input: an override-redirect window
    // with a visual with alpha, for desktops that composite. False when the screen has no such
    // visual.
    bool Show(xcb_window_t above, const PixelBox& box, const std::vector<xcb_rectangle_t>* shape,
        const QImage& image);
    void Hide();
    bool Shown() const { return fShown; }

private:
    xcb_window_t fXId = 0;
    xcb_colormap_t fColormap = 0;
    bool fShown = false;
};

}  // namespace BPrivate
