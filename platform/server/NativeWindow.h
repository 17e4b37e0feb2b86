// The native side of one window (main thread only): a Qt window on X11 that mirrors the
// client's wanted state, shows its frames and turns input into messages for the client.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QBackingStore>
#include <QImage>
#include <QWindow>

#include <xcb/xcb.h>

#include <app/Message.h>
#include <app/Messenger.h>
#include <server/Backdrop.h>
#include <server/Canvas.h>
#include <server/InputUnderlay.h>
#include <server/NativeGeometry.h>
#include <server/ServerWindow.h>
#include <server/StandIn.h>

namespace BPrivate {

class NativeWindow : public QWindow {
public:
    explicit NativeWindow(const BMessenger& target);
    ~NativeWindow() override;

    // Mirrors the state on the native window. A window on screen changes in one step: the X
    // server is held while its shape, geometry and look change and it and the windows of ours
    // that it uncovers are repainted, so no one sees a frame in between.
    void Apply(const WindowTraits& traits);
    // Whether the window is on screen with a frame of another size than `traits` want: its
    // change of size should wait for the frame drawn at the new size.
    bool NeedsFrameFor(const WindowTraits& traits) const;
    bool FrameFits(const FrameBuffer& frame, const WindowTraits& traits) const;
    // Applies the state and shows the frame in the same step.
    void ApplyWithFrame(const WindowTraits& traits, FrameBuffer&& frame);
    // Paints the newest frame again where the window meets the root area given (another window
    // of ours left it).
    void RepaintWhereUncovered(int32 x, int32 y, int32 width, int32 height);
    // Copies the frame and puts it on screen now.
    void ShowFrame(FrameBuffer&& frame);
    // A compositing manager came or went: frameless windows change between a visual with
    // alpha and an opaque one.
    void CompositingChanged();
    // The window went into a window manager's frame, or back onto the root, at (x, y) in it.
    void Reparented(bool ontoRoot, int32 x, int32 y);
    // X reports where a window is: this one (in its parent, `inParent`; else a window manager's
    // copy in root coordinates) or the frame a manager holds it in; others are ignored.
    // `sequence`: the event's.
    void Configured(uint32 window, bool inParent, int32 x, int32 y, int32 width, int32 height,
        uint32 sequence);
    // The window manager set the window's frame extents (it answers what the window asked).
    void ManagerAnswered();
    // X unmapped or mapped `window` (the frame a manager holds this one in, or another).
    void FrameUnmapped(uint32 window);
    void FrameMapped(uint32 window);
    // X asks for the stand-in's pixels again.
    void StandInExposed() { fStandIn.Repaint(); }
    // The desktop's background changed: what shows through the window changes with it.
    void BackdropChanged();
    // Moves the native window to its frame after the primary monitor moved on the root.
    void FollowScreenOrigin();
    void RaiseWindow();
    void FocusWindow();
    uint32 XId() const { return fXId; }
    // The pointer entered or left the X window `xid` (the window's or its underlay's) at the X
    // server's `time` (root coordinates, B_ buttons held).
    void HandleCrossing(uint32 xid, bool entered, uint32 time, int32 rootX, int32 rootY,
        uint32 buttons);
    // A motion or button event X reported on the underlay (an xcb event of that kind).
    void HandleUnderlayInput(const xcb_button_press_event_t& event);
    uint32 UnderlayXId() const { return fUnderlay.XId(); }
    // Whether an Expose X sent with this (full) sequence number asks for nothing: the window
    // was painted whole after the server had handled the request that caused it.
    bool ExposeIsStale(uint32 sequence) const;
    // Whether Qt needs the window manager's state of the window (minimised, maximised, full
    // screen): only for windows it decorates, which the user can minimise or maximise.
    bool FollowsManagerState() const { return IsManagerDecorated(fTraits.look); }

protected:
    bool event(QEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Applies the state (and paints the newest frame when `paint`), in one step.
    void _Change(const WindowTraits& traits, bool paint);
    // Applies the state; true when it painted the window.
    bool _ApplyTraits(const WindowTraits& traits);
    // In a window manager's frame the manager moves and resizes the window in its own time,
    // after the X server was let go: meanwhile the stand-in shows the new picture at the new
    // place, and the window and its frame show nothing, until X reports the new box (at most
    // 100 ms); where a compositor draws, the stand-in keeps showing the window after that.
    bool _ChangesThroughManager(const WindowTraits& traits) const;
    void _ReadVisual();
    bool _ShowStandIn();
    void _AwaitManager();
    void _EndStandIn();
    // The manager is done with the box (or was given 100 ms): it gets the newest one, if that
    // is another; the stand-in stays.
    void _EndWait();
    void _ReshapeAfterManager(const QSize& size);
    // Under the server grab: the window shows itself again, the stand-in nothing.
    void _Reveal();
    // The stand-in shows nothing, and the window neither (it is going).
    void _DropStandIn();
    // The manager's frame shows what the window's shape shows (true) or nothing.
    void _ShapeFrame(bool shown);
    void _InOneStep(const std::function<void()>& change);
    void _TakeFrame(FrameBuffer&& frame);
    void _ChooseVisual();
    static QRect _RootRect(const WindowTraits& traits);
    // Under XWayland a compositor places a window from X's configure and shows its pixels from
    // the next buffer, each in its own time: there a frameless window shows itself on a canvas,
    // an X box that only grows (to four times the window's size each way at most), and changes
    // within it by its pixels alone. Elsewhere the X box is the window's.
    bool _OnCanvas() const;
    // The X box for the window at `root` (root coordinates; `before`: its size until now), and
    // where the window is in it.
    void _PlaceOnCanvas(const QRect& root, const QSize& before);
    void _ShowGrownCanvas();
    bool _RequestGeometry(const QRect& rect);
    void _ApplyFlags();
    void _SetXId(uint32 xid);
    // `made`: the X window was made just now, with no state of anyone's yet.
    void _ApplyXState(bool mapped, bool made = false);
    void _ApplyWindowType();
    void _ApplyShape();
    void _PlaceUnderlay();
    xcb_window_t _TopLevel();
    void _AskPointer();
    void _AnswerPointer();
    bool _TakesInputAt(int32 x, int32 y) const;
    void _SendPointer(int32 rootX, int32 rootY, uint32 buttons, bool left);
    BMessage _PointerMessage(uint32 what, int32 rootX, int32 rootY, uint32 buttons,
        uint32 modifiers) const;
    // Whether the window has a shape of its own (a picture, or a tab above the frame).
    bool _Shaped() const;
    std::vector<xcb_rectangle_t> _ShapeRects(bool* shaped) const;
    void _Paint();
    // Paints the newest frame where it shows: on the window, or on the stand-in in one step.
    void _PaintShown();
    QImage* _StoreImage() const;
    // Without a compositor a frame with partly transparent pixels is laid over the desktop's
    // background, as a compositor would show it.
    bool _BlendsOverBackdrop() const;
    bool _PaintOverBackdrop();
    // The frame with its decoration, premultiplied, as laid over the background.
    QImage _FramedPicture();
    void _DrawDecoration(class QPainter& painter);
    int32 _TabWidth() const;
    void _SendMouse(uint32 what, class QMouseEvent* event, int32 clicks = 0);
    // Counts a press of `button` (B_ buttons) at `time` (ms) and root position `where`.
    int32 _CountClick(uint32 button, ulong time, QPointF where);
    void _SendKey(uint32 what, class QKeyEvent* event);
    void _ReportManagerGeometry();

    const BMessenger fTarget;
    WindowTraits fTraits;
    bool fHaveSpec = false;
    std::unique_ptr<QBackingStore> fStore;
    // The newest frame, straight alpha; shown by its alpha on a window with an alpha visual,
    // opaque otherwise.
    FrameBuffer fPixels;  // the frame shown; fContent reads it in place
    QImage fContent;
    bool fTranslucent = false;
    bool fHasAlpha = false;  // some pixel of the frame is not opaque
    bool fChildOfRoot = true;
    // The child of the root that holds the window when a window manager framed it (0: not read
    // since the last reparent).
    xcb_window_t fFrame = 0;
    // The pointer asked for after a change, answered once the X server is let go.
    bool fPointerAsked = false;
    xcb_query_pointer_cookie_t fPointerQuery{};
    BackdropPainter fBackdrop;
    StandIn fStandIn;
    bool fStandingIn = false;  // the stand-in shows the window's picture, the window nothing
    QPoint fInParent;          // where X placed the window in its parent
    // The X window's visual and depth, read once per X window for its stand-in.
    uint32 fVisualOf = 0;
    xcb_visualid_t fVisual = 0;
    uint8_t fDepth = 0;
    uint32 fXId = 0;
    QSize fReportedSize;        // the X window's, as X last reported it
    bool fFrameHidden = false;  // the manager unmapped the frame while the stand-in showed
    bool fPaintedWhole = false;
    uint32 fPaintSequence = 0;  // a request sent just before the last whole paint
    // The tab's title and its width in the tab's font, measured once per title.
    mutable std::string fMeasuredTitle;
    mutable int32 fTitleAdvance = -1;
    QRect fRequestedRect;         // the root box asked for last
    QRect fXBox;                  // the X window's box on the root, as asked for
    QPoint fOnCanvas;             // where the window is in it
    bool fInputShaped = false;    // the canvas's input shape is set
    CanvasShape fCanvasShape;     // the bounding shape on the canvas
    bool fCanvasGrowing = false;  // the canvas's new size is asked for, not yet reported
    uint32 fCanvasWaits = 0;      // counts them, for the wait's end
    QRect fPaintedOnCanvas;       // the window's box in its canvas at the last paint
    bool fFloatingAllApplied = false;
    uint32 fDesktopApplied = 0;
    // The last press, to count the presses of one multiple click ("clicks").
    struct Press {
        int32 clicks = 0;
        ulong time = 0;
        int button = 0;
        QPointF where;
    } fLastPress;
    InputUnderlay fUnderlay;
    // When (X server time) the last crossing handled happened, and whether it was an enter.
    bool fCrossed = false;
    uint32 fCrossingTime = 0;
    bool fCrossingEntered = false;
    // The last crossing handled of the window's X window and of its underlay's (X id 0: none).
    struct CrossingSeen {
        uint32 xid = 0;
        bool entered = false;
    } fSeenOnWindow, fSeenOnUnderlay;
};

}  // namespace BPrivate
