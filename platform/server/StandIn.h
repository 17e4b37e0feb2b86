// A window of ours that shows a window's new picture at its new place while a window manager
// applies the window's change of geometry in its own time (the window itself shows nothing
// meanwhile). Main thread only.
#pragma once

#include <vector>

#include <QImage>
#include <QRect>

#include <xcb/xcb.h>

namespace BPrivate {

class StandIn {
public:
    StandIn() = default;
    ~StandIn();
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    // Shows `picture` (the window's own pixels: words for a window of `depth` 24 or 32 with
    // `visual`) at `box` on the root, cut to `shape` (null: unshaped), stacked right above
    // `above`; it takes the pointer there as the window would. Made on first use, and anew
    // when the visual changes. False when it cannot be shown.
    bool Show(xcb_window_t above, const QRect& box, const std::vector<xcb_rectangle_t>* shape,
        const QImage& picture, xcb_visualid_t visual, uint8_t depth);
    // Shows nothing: its shape is emptied and it goes off the screen; it stays mapped, so that
    // no compositor sees a window come and go (and fades it).
    void Hide();
    // Puts the picture on it again (X asked, another window had covered it).
    void Repaint();
    bool Shown() const { return fShown; }
    xcb_window_t XId() const { return fXId; }

private:
    void _Destroy();

    xcb_window_t fXId = 0;
    xcb_colormap_t fColormap = 0;
    xcb_visualid_t fVisual = 0;
    uint8_t fDepth = 0;
    QImage fPicture;
    bool fShown = false;
};

}  // namespace BPrivate
