// A window of ours that shows a window's new picture at its new place while a window manager
// applies the window's change of geometry in its own time (the window itself shows nothing
// meanwhile). Main thread only.
//
// Under XWayland a compositor places it from X's configure and shows its pixels from XWayland's
// next buffer, each in its own time (kwin showed the old picture at the new place as it grew). So
// there, with alpha, it shows the picture on a canvas as a window on the root does: its X window
// only grows, to the box that holds the picture before and after a change of size (at most four
// times its width and height), and moves with it when it only moves; a change is one buffer,
// transparent around the picture and outside its shape, the bounding shape holding the shape
// before and after, the input shape the new one.
#pragma once

#include <vector>

#include <QRect>
#include <QSize>

#include <xcb/xcb.h>

#include <server/Canvas.h>

namespace BPrivate {

class StandIn {
public:
    StandIn() = default;
    ~StandIn();
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    // Makes its window (empty) for a window of `depth` with `visual`, if it has none of those
    // yet; false when it cannot.
    bool Prepare(xcb_visualid_t visual, uint8_t depth);
    // The picture to show, drawn into before Show: a pixmap of `size` for a window of `depth`
    // with `visual` (made anew when either changes, and the stand-in's window with it). 0 when
    // it cannot be made.
    xcb_pixmap_t Canvas(const QSize& size, xcb_visualid_t visual, uint8_t depth);
    // Shows the canvas at `box` (of its size) on the root, cut to `shape` (null: unshaped),
    // stacked right above `above`; it takes the pointer there as the window would. False when
    // it cannot be shown.
    bool Show(xcb_window_t above, const QRect& box, const std::vector<xcb_rectangle_t>* shape);
    // Shows nothing: its shape is emptied and it goes off the screen; it stays mapped, so that
    // no compositor sees a window come and go (and fades it).
    void Hide();
    // Puts the picture on it again (X asked, another window had covered it).
    void Repaint();
    // Restacks it right above `window` when shown.
    void StackAbove(xcb_window_t window);
    // Puts the picture on `window` (the window it stands for), when it was shown last at `box`.
    bool PutOn(xcb_window_t window, const QRect& box) const;
    bool Shown() const { return fShown; }
    xcb_window_t XId() const { return fXId; }

    // The window manager's progress with the window's newest box while the stand-in shows it.
    struct Wait {
        // Asked the manager for the box; reports X sent before it handled request `sequence`
        // tell of an earlier one.
        void Begin(uint32_t sequence);
        bool Fresh(uint32_t sequence) const { return int32_t(sequence - fSequence) >= 0; }
        // X reported the window's size and the frame's box as asked, and the manager was not
        // asked its question yet.
        bool Applied() const { return busy && !asked && sizeReported && frameReported; }

        bool busy = false;              // with a request for the box, not reported applied yet
        bool asked = false;             // the manager, once X reported the window where it goes
        bool sizeReported = false;      // since X handled the request
        bool frameReported = false;     // likewise
        uint32_t count = 0;             // counts the waits, so that an earlier one's end is ignored
        xcb_window_t watchedFrame = 0;  // the manager's frame, whose moves are followed

    private:
        uint32_t fSequence = 0;
    } wait;

private:
    void _Destroy();
    void _Copy(xcb_window_t window) const;
    void _CopyTo(xcb_window_t window, xcb_pixmap_t pixmap, const QSize& size) const;
    bool _OnCanvas() const;
    bool _ShowOnCanvas(xcb_window_t above, const QRect& box,
        const std::vector<xcb_rectangle_t>* shape);
    // Lays the picture at `at` into the pixmap of the X window's `size`, cut to `shape` (placed
    // there), transparent around it.
    void _Compose(const QSize& size, const QPoint& at, const std::vector<xcb_rectangle_t>& shape);
    // A shape of the picture moved to where the picture stands at `box` in the X window.
    std::vector<xcb_rectangle_t> _Placed(const QRect& box,
        const std::vector<xcb_rectangle_t>& shape) const;

    xcb_window_t fXId = 0;
    xcb_colormap_t fColormap = 0;
    xcb_visualid_t fVisual = 0;
    uint8_t fDepth = 0;
    xcb_pixmap_t fCanvas = 0;
    QSize fCanvasSize;
    QRect fBox;  // where the canvas was shown last
    bool fShown = false;
    // On a canvas: the X window's box, the picture's box as last shown, the bounding shape, and
    // the pixmap of the X window's size the picture is laid into.
    QRect fXBox;
    QRect fShownBox;
    CanvasShape fBounding;
    xcb_pixmap_t fComposed = 0;
    QSize fComposedSize;
};

}  // namespace BPrivate
