// What lies behind frameless windows where no compositor runs (the desktop's background), and a
// window's frame laid over it by XRender, so that partly transparent pixels blend as they would
// on a compositing desktop. Main thread only.
#pragma once

#include <QImage>

#include <xcb/render.h>
#include <xcb/xcb.h>

namespace BPrivate {

namespace Backdrop {

// Whether a change of this root property may have changed the desktop's background.
bool IsBackgroundProperty(xcb_atom_t atom);
// Whether the background behind a window is known: a root pixmap is published, or the window
// is a child of the root (not in a window manager's frame), and XRender can lay frames over it.
bool Known(bool childOfRoot);
// Forgets the root pixmap read: read again at the next use (its property changed, or the
// application's X server ends).
void Forget();

}  // namespace Backdrop

// One window's frames laid over the desktop's background: each is uploaded to a pixmap with
// alpha and laid over the background there, then shown in one request.
class BackdropPainter {
public:
    // Shows `image` (premultiplied ARGB, the whole window) on `window`, whose top-left is at
    // (rootX, rootY) on the root, laid over the desktop's background: the root pixmap that
    // desktops name in _XROOTPMAP_ID or ESETROOT_PMAP_ID, else, for a window that is a child
    // of the root, the root's own background (the window's background is then the parent's).
    // `held`: the X server is held already. False, drawing nothing, when neither is known.
    bool Paint(xcb_window_t window, bool childOfRoot, int rootX, int rootY, const QImage& image,
        bool held);
    // The window is about to go or to be made anew: its background is forgotten.
    void WindowGone();
    // The window went into a window manager's frame: a background taken from the parent would
    // be the frame's, so it has none again.
    void LeaveParentsBackground(xcb_window_t window);

private:
    // The window whose background was made the parent's.
    xcb_window_t fParentRelative = 0;
};

}  // namespace BPrivate
