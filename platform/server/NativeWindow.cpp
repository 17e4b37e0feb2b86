// The native side of one window: mirrors the wanted state on a Qt window (geometry, flags,
// EWMH state, X shape, decoration), paints presented frames, and reports input to the client.
#include <server/NativeWindow.h>

#include <algorithm>
#include <utility>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QStyleHints>
#include <QSurfaceFormat>
#include <QTimer>

#include <xcb/shape.h>

#include <app/AppDefs.h>
#include <app/Message.h>
#include <kernel/OS.h>
#include <server/Canvas.h>
#include <server/Compositor.h>
#include <server/DisplayServer.h>
#include <server/EventLoop.h>
#include <server/InputState.h>
#include <server/ServerMessages.h>
#include <server/X11.h>

namespace BPrivate {

namespace {

// Whether a frame of width x height pixels is the content that `traits` want.
bool Fits(int32 width, int32 height, const WindowTraits& traits)
{
    const PixelBox content = ContentPixels(traits.frame);
    return width == content.width && height == content.height;
}

uint32 ButtonsOf(Qt::MouseButtons buttons)
{
    uint32 result = 0;
    if (buttons & Qt::LeftButton)
        result |= B_PRIMARY_MOUSE_BUTTON;
    if (buttons & Qt::RightButton)
        result |= B_SECONDARY_MOUSE_BUTTON;
    if (buttons & Qt::MiddleButton)
        result |= B_TERTIARY_MOUSE_BUTTON;
    return result;
}

uint32 ModifiersOf(Qt::KeyboardModifiers modifiers)
{
    uint32 result = 0;
    if (modifiers & Qt::ShiftModifier)
        result |= B_SHIFT_KEY;
    if (modifiers & Qt::ControlModifier)
        result |= B_CONTROL_KEY | B_COMMAND_KEY;
    if (modifiers & Qt::AltModifier)
        result |= B_OPTION_KEY;
    if (modifiers & Qt::MetaModifier)
        result |= B_MENU_KEY;
    return result;
}

// The byte a key stands for in B_KEY_DOWN, or 0 when the key's text is used.
char KeyByte(int key)
{
    switch (key) {
        case Qt::Key_Left:
            return B_LEFT_ARROW;
        case Qt::Key_Right:
            return B_RIGHT_ARROW;
        case Qt::Key_Up:
            return B_UP_ARROW;
        case Qt::Key_Down:
            return B_DOWN_ARROW;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return B_ENTER;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return B_TAB;
        case Qt::Key_Backspace:
            return B_BACKSPACE;
        case Qt::Key_Escape:
            return B_ESCAPE;
        case Qt::Key_Delete:
            return B_DELETE;
        case Qt::Key_Home:
            return B_HOME;
        case Qt::Key_End:
            return B_END;
        case Qt::Key_PageUp:
            return B_PAGE_UP;
        case Qt::Key_PageDown:
            return B_PAGE_DOWN;
        case Qt::Key_Insert:
            return B_INSERT;
        case Qt::Key_Space:
            return B_SPACE;
        default:
            return 0;
    }
}

QFont TabFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    font.setBold(true);
    return font;
}

// How long a stand-in waits for a window manager that does not answer.
constexpr int kManagerWaitMs = 100;

// Set while _InOneStep holds the X server (it holds it for every window it repaints).
bool sServerHeld = false;
// The window manager framed a frameless window of ours (kwin frames every window): later ones
// start on a canvas of their own size, which they leave at once.
bool sManagerFramesFrameless = false;

// A row of straight-alpha words shown opaque.
void Opaque(const uint32* from, uint32* to, int count)
{
    for (int x = 0; x < count; x++)
        to[x] = from[x] | 0xFF000000u;
}

const QColor kTabColor(255, 203, 0);
const QColor kBorderColor(96, 96, 96);

}  // namespace

// The native window's box on the X root: platform coordinates start at the primary monitor.
QRect NativeWindow::_RootRect(const WindowTraits& traits)
{
    const PixelBox box = NativePixels(traits.frame, traits.look);
    int32 originX = 0, originY = 0;
    ScreenOrigin(&originX, &originY);
    return QRect(box.x + originX, box.y + originY, box.width, box.height);
}

bool NativeWindow::_OnCanvas() const
{
    return fTranslucent && fChildOfRoot && !IsManagerDecorated(fTraits.look) && X11::IsXWayland();
}

// A window that only moves keeps its pixels, which any frame shows alike at the old place or the
// new one: its canvas moves with it. One that changes size grows its canvas to hold it.
void NativeWindow::_PlaceOnCanvas(const QRect& root, const QSize& before)
{
    const QRect was(fXBox.topLeft() + fOnCanvas, before);
    const bool shown = isVisible() && !fXBox.isEmpty();
    QRect box = root;
    if (_OnCanvas() && shown)
        box = CanvasBox(fXBox, was, root);
    else if (_OnCanvas() && screen() != nullptr && !sManagerFramesFrameless)
        box = FirstCanvasBox(root, screen()->virtualGeometry());
    // A canvas that changes its size shows its old pixels until X reports the new size (painted
    // before, they would be cut to the old one), or for 100 ms at most.
    const bool grows = _OnCanvas() && shown && box.size() != fXBox.size();
    fCanvasGrowing = grows || (fCanvasGrowing && _OnCanvas() && shown);
    if (grows) {
        const uint32 wait = ++fCanvasWaits;
        QTimer::singleShot(kManagerWaitMs, this, [this, wait] {
            if (wait == fCanvasWaits)
                _ShowGrownCanvas();
        });
    }
    fXBox = box;
    fOnCanvas = root.topLeft() - box.topLeft();
}

NativeWindow::NativeWindow(const BMessenger& target) : fTarget(target)
{
    setSurfaceType(QSurface::RasterSurface);
}

NativeWindow::~NativeWindow()
{
    if (xcb_connection_t* c = X11::Connection(); c != nullptr && fPointerAsked)
        xcb_discard_reply(c, fPointerQuery.sequence);
    DisplayServer::SetNativeId(this, 0);
    DisplayServer::SetUnderlayId(this, 0);
    DisplayServer::SetStandInId(this, 0);
}

void NativeWindow::_SetXId(uint32 xid)
{
    if (xid == fXId)
        return;
    // Qt makes top-level windows on the root.
    fBackdrop.WindowGone();
    fStandingIn = false;
    fStandIn.Hide();
    fStandIn.wait.busy = false;
    fStandIn.wait.count++;
    fStandIn.wait.watchedFrame = 0;
    fFrameHidden = false;
    fChildOfRoot = true;
    fInParent = QPoint();
    fFrame = 0;
    fReportedSize = QSize();
    fInputShaped = false;
    fCanvasShape.Clear();
    fCanvasGrowing = false;
    fPaintedOnCanvas = QRect();
    fXId = xid;
    DisplayServer::SetNativeId(this, xid);
}

void NativeWindow::Apply(const WindowTraits& traits)
{
    _Change(traits, false);
}

void NativeWindow::ApplyWithFrame(const WindowTraits& traits, FrameBuffer&& frame)
{
    _TakeFrame(std::move(frame));
    _Change(traits, true);
}

void NativeWindow::_Change(const WindowTraits& traits, bool paint)
{
    if (!_ChangesThroughManager(traits)) {
        if (fStandingIn && !traits.visible) {
            // The stand-in goes with the window, in the same step: shown again first, the
            // window would show twice over for a moment where a compositor draws both.
            _InOneStep([&] {
                _DropStandIn();
                _ApplyTraits(traits);
            });
            return;
        }
        _EndStandIn();
        _InOneStep([&] {
            if (!_ApplyTraits(traits) && paint)
                _Paint();
        });
        return;
    }
    _ReadVisual();
    _InOneStep([&] {
        // The window's own shape is emptied (_ApplyShape) before it moves, is painted (shown
        // by the stand-in) and asks the manager for its new box.
        fStandingIn = true;
        _ApplyShape();
        if (!_ApplyTraits(traits) && paint)
            _Paint();
        if (!_ShowStandIn()) {
            _Reveal();
            return;
        }
        _AwaitManager();
    });
}

bool NativeWindow::_ChangesThroughManager(const WindowTraits& traits) const
{
    return isVisible() && (isExposed() || fFrameHidden) && traits.visible && fXId != 0
        && !fChildOfRoot && fInParent == QPoint(0, 0) && !IsManagerDecorated(traits.look)
        && !IsManagerDecorated(fTraits.look)
        && (fStandingIn || _RootRect(traits) != _RootRect(fTraits));
}

// Read outside the server grab (a round trip), once per X window.
void NativeWindow::_ReadVisual()
{
    xcb_connection_t* c = X11::Connection();
    if (c == nullptr || fVisualOf == fXId)
        return;
    const auto attributesCookie = xcb_get_window_attributes(c, fXId);
    const auto geometryCookie = xcb_get_geometry(c, fXId);
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, attributesCookie, nullptr);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, geometryCookie, nullptr);
    fVisualOf = fXId;
    fVisual = attributes != nullptr ? attributes->visual : 0;
    fDepth = geometry != nullptr ? geometry->depth : 0;
    free(attributes);
    free(geometry);
}

// The stand-in takes the window's pixels as the window itself would show them: the picture just
// painted into the backing store, or laid over the desktop's background at the window's box.
// Then it shows them, and the window and its frame show nothing.
bool NativeWindow::_ShowStandIn()
{
    // The picture shows once the manager shows the frame again.
    if (fFrameHidden)
        return true;
    xcb_connection_t* c = X11::Connection();
    const QRect rect = _RootRect(fTraits);
    const xcb_window_t frame = _TopLevel();
    if (c == nullptr || fVisual == 0 || frame == fXId || frame == 0)
        return false;
    const xcb_pixmap_t canvas = fStandIn.Canvas(rect.size(), fVisual, fDepth);
    if (canvas == 0)
        return false;
    if (_BlendsOverBackdrop()) {
        if (!fBackdrop.Paint(canvas, false, rect.x(), rect.y(), _FramedPicture(), true))
            return false;
    } else {
        const QImage* store = _StoreImage();
        if (store == nullptr || store->size() != rect.size())
            return false;
        const xcb_gcontext_t gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, canvas, 0, nullptr);
        X11::PutPixels(canvas, gc, fDepth, store->width(), store->height(),
            int(store->bytesPerLine()), store->constBits());
        xcb_free_gc(c, gc);
    }
    bool shaped = false;
    const std::vector<xcb_rectangle_t> rects = _ShapeRects(&shaped);
    if (!fStandIn.Show(frame, rect, shaped ? &rects : nullptr))
        return false;
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
        fXId, 0, 0, 0, nullptr);
    _ShapeFrame(false);
    DisplayServer::SetStandInId(this, fStandIn.XId());
    return true;
}

// The stand-in goes once X reports the window and the manager's frame at the new box, or after
// 100 ms in any case (a manager that keeps the window elsewhere).
void NativeWindow::_AwaitManager()
{
    StandIn::Wait& w = fStandIn.wait;
    const xcb_window_t frame = _TopLevel();
    if (frame != w.watchedFrame) {
        // The frame's moves, which the manager makes in steps of its own, are followed.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(X11::Connection(), frame, XCB_CW_EVENT_MASK, &mask);
        w.watchedFrame = frame;
    }
    if (!w.busy)
        w.Begin(xcb_no_operation(X11::Connection()).sequence);
    const uint32 wait = ++w.count;
    QTimer::singleShot(kManagerWaitMs, this, [this, wait] {
        if (wait != fStandIn.wait.count)
            return;
        // Where a compositor draws, the stand-in stays in any case (shown again then, the
        // window would be drawn half switched as after an answer, or, with its frame unmapped
        // meanwhile, not at all under picom).
        if (Compositor::Running() && fStandingIn)
            _EndWait();
        else
            _EndStandIn();
    });
}

void NativeWindow::Configured(uint32 window, bool inParent, int32 x, int32 y, int32 width,
    int32 height, uint32 sequence)
{
    StandIn::Wait& w = fStandIn.wait;
    const bool fresh = w.Fresh(sequence);
    if (window == fXId && fXId != 0) {
        if (inParent) {
            fInParent = QPoint(x, y);
            _ReshapeAfterManager(QSize(width, height));
        }
        w.sizeReported = fresh && QSize(width, height) == fRequestedRect.size();
    } else if (window == w.watchedFrame && window != 0) {
        w.frameReported = fresh && QRect(x, y, width, height) == fRequestedRect;
        // The manager restacks its frame (raised, or another window above it): the stand-in
        // stays right above it.
        if (fStandingIn)
            fStandIn.StackAbove(window);
    } else {
        return;
    }
    if (!fStandingIn || !w.Applied())
        return;
    if (fRequestedRect != _RootRect(fTraits)) {
        // The window changed again meanwhile: the manager gets the newest box now.
        _EndWait();
        return;
    }
    if (!Compositor::Running()) {
        _EndStandIn();
        return;
    }
    // A compositing manager learns of its frame's move only from the event X sends it then,
    // maybe after this one: the question is answered once it has seen it (the manager handles
    // what it is sent in turn).
    X11::SendRootMessage(fXId, X11::Atom("_NET_REQUEST_FRAME_EXTENTS"), 0);
    xcb_flush(X11::Connection());
    w.asked = true;
}

// A window manager that leaves the window on the root applies its change of size itself, and
// may have read the new shape while the window still had its old size and cut the shape to that
// (mutter does, and keeps the cut until the shape changes): once X reports the window at its
// new size, the shape is set again. (Without a manager that repeats a shape X has already.)
void NativeWindow::_ReshapeAfterManager(const QSize& size)
{
    const bool resized = size != fReportedSize;
    fReportedSize = size;
    if (!resized || !fChildOfRoot || fStandingIn)
        return;
    if ((_Shaped() || _OnCanvas()) && size == fXBox.size() && !fCanvasGrowing) {
        _ApplyShape();
        xcb_flush(X11::Connection());
    }
}

// Where a compositor draws, the stand-in stays: the window and its stand-in are two windows to
// the compositor, which draws what it has learnt of each on its own schedule, and xfwm4's drew
// a switch from one to the other half done now and then (both, the picture twice over; or
// neither). The manager gets the window's newest box now.
void NativeWindow::ManagerAnswered()
{
    if (fStandingIn && fStandIn.wait.asked)
        _EndWait();
}

void NativeWindow::_EndWait()
{
    StandIn::Wait& w = fStandIn.wait;
    w.busy = false;
    w.asked = false;
    w.count++;
    if (fRequestedRect != _RootRect(fTraits)) {
        _RequestGeometry(_RootRect(fTraits));
        _AwaitManager();
        xcb_flush(X11::Connection());
    }
}

// Hidden by the manager (another desktop, the desktop shown): so is the stand-in, until the
// frame is mapped again. (Not the window shown by its frame instead: a compositor may not follow
// the shapes of a window while it is unmapped, and picom kept the frame's empty one.)
void NativeWindow::FrameUnmapped(uint32 window)
{
    if (!fStandingIn || window == 0 || window != fStandIn.wait.watchedFrame)
        return;
    fFrameHidden = true;
    fStandIn.Hide();
    xcb_flush(X11::Connection());
}

void NativeWindow::FrameMapped(uint32 window)
{
    if (!fFrameHidden || window == 0 || window != fStandIn.wait.watchedFrame)
        return;
    fFrameHidden = false;
    if (fStandingIn)
        _InOneStep([&] {
            if (!_ShowStandIn())
                _Reveal();
        });
}

void NativeWindow::_EndStandIn()
{
    if (!fStandingIn)
        return;
    fStandIn.wait.count++;
    _InOneStep([&] { _Reveal(); });
}

void NativeWindow::_DropStandIn()
{
    fFrameHidden = false;
    fStandingIn = false;
    fStandIn.wait.busy = false;
    fStandIn.wait.count++;
    fStandIn.Hide();
}

void NativeWindow::_Reveal()
{
    fFrameHidden = false;
    fStandingIn = false;
    fStandIn.wait.busy = false;
    // A box held back for a manager that did not apply the one before.
    if (fRequestedRect != _RootRect(fTraits))
        _RequestGeometry(_RootRect(fTraits));
    // Shaped first: X draws only what a window shows.
    _ApplyShape();
    _ShapeFrame(true);
    // The picture the stand-in showed, put whole: Qt cuts what it puts to the size it last
    // heard of, and X's report of the new size may not have reached it yet.
    if (!isExposed() || !fStandIn.PutOn(fXId, _RootRect(fTraits)))
        _Paint();
    fStandIn.Hide();
}

void NativeWindow::_ShapeFrame(bool shown)
{
    xcb_connection_t* c = X11::Connection();
    const xcb_window_t frame = _TopLevel();
    if (c == nullptr || fXId == 0 || frame == fXId || frame == 0)
        return;
    if (shown)
        xcb_shape_combine(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_SHAPE_SK_BOUNDING, frame,
            int16_t(fInParent.x()), int16_t(fInParent.y()), fXId);
    else
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
            frame, 0, 0, 0, nullptr);
}

// While the server is held (a request, no round trip) it handles no other client: neither a
// compositor nor anyone reading the screen sees the window between its old and its new state.
void NativeWindow::_InOneStep(const std::function<void()>& change)
{
    // An answer still owed since the window was shown is for the window as it was.
    _AnswerPointer();
    xcb_connection_t* c = X11::Connection();
    const bool held = c != nullptr && isVisible();
    const QRect before = geometry();
    const WindowTraits old = fTraits;
    const QRect asked = fHaveSpec ? _RootRect(old) : before;
    if (held)
        xcb_grab_server(c);
    sServerHeld = held;
    change();
    if (held) {
        // What the window no longer covers shows the windows below: ours repaint at once. It
        // covered the box X last reported (Qt's) or the one asked for last: they differ while
        // a window manager has not applied a change yet.
        const QRect covered = before.united(asked);
        if (before != geometry() || asked != _RootRect(fTraits) || old.shape != fTraits.shape
            || old.look != fTraits.look || !isVisible())
            DisplayServer::RepaintUncovered(this, covered.x(), covered.y(), covered.width(),
                covered.height());
        xcb_ungrab_server(c);
        sServerHeld = false;
    }
    if (c != nullptr)
        xcb_flush(c);
    // A window shown just now is answered on a later turn of the loop: windows shown together
    // (the start-up shows every icon at once) have their answers in one round trip, not one each.
    if (!held && isVisible() && fPointerAsked) {
        EventLoop::Post([self = QPointer<NativeWindow>(this)] {
            if (self != nullptr)
                self->_AnswerPointer();
        });
        return;
    }
    _AnswerPointer();
}

bool NativeWindow::NeedsFrameFor(const WindowTraits& traits) const
{
    return isVisible() && traits.visible && !fContent.isNull()
        && !Fits(fContent.width(), fContent.height(), traits);
}

bool NativeWindow::FrameFits(const FrameBuffer& frame, const WindowTraits& traits) const
{
    return Fits(frame.Width(), frame.Height(), traits);
}

void NativeWindow::RepaintWhereUncovered(int32 x, int32 y, int32 width, int32 height)
{
    // A window standing in shows nothing of its own.
    if (fStandingIn) {
        if (_RootRect(fTraits).intersects(QRect(x, y, width, height)))
            fStandIn.Repaint();
    } else if (isVisible() && geometry().intersects(QRect(x, y, width, height))) {
        _Paint();
    }
}

bool NativeWindow::_ApplyTraits(const WindowTraits& traits)
{
    const WindowTraits old = fTraits;
    const bool first = !fHaveSpec;
    fTraits = traits;
    fHaveSpec = true;

    _ChooseVisual();
    _ApplyFlags();
    // The type follows the look (Qt's flags are the same for every borderless look).
    if (!first && old.look != traits.look)
        _ApplyWindowType();
    if (first || old.title != traits.title)
        setTitle(QString::fromStdString(traits.title));

    const PixelBox box = NativePixels(traits.frame, traits.look);
    const QRect rect = _RootRect(traits);
    const QPoint wasOnCanvas = fOnCanvas;
    _PlaceOnCanvas(rect, _RootRect(old).size());
    // On a canvas a move within it moves the pixels and where the window takes the pointer.
    const bool shifted = fOnCanvas != wasOnCanvas;
    if (IsManagerDecorated(traits.look) && (traits.flags & B_NOT_RESIZABLE) != 0) {
        setMinimumSize(rect.size());
        setMaximumSize(rect.size());
    } else {
        setMinimumSize(QSize(0, 0));
        setMaximumSize(QSize((1 << 24) - 1, (1 << 24) - 1));
    }
    const bool sizeChanged = first || NativePixels(old.frame, old.look).width != box.width
        || NativePixels(old.frame, old.look).height != box.height;
    const bool decorationChanged = first || old.look != traits.look || old.title != traits.title;
    bool reshape = sizeChanged || decorationChanged || old.shape != traits.shape || shifted;
    // The new shape goes first: X does not report crossings when a shape changes, only when
    // the window moves, so a window growing under the pointer must already have the shape
    // that holds the pointer when it moves, or X decides the pointer has left it for good.
    if (reshape && isVisible()) {
        _ApplyShape();
        reshape = false;
    }
    if (first) {
        setGeometry(fXBox);
        fRequestedRect = fXBox;
    } else if (!(fStandingIn && fStandIn.wait.busy)) {
        // (A manager busy with the window's last request gets this one once it has applied
        // that: reports of the window's box then answer the one request it has.)
        _RequestGeometry(fXBox);
    }

    if (traits.visible && !isVisible()) {
        const bool made = handle() == nullptr;
        create();
        _SetXId(uint32(winId()));
        _ApplyXState(false, made);
        // Only dialogs that take typing are focused when they appear.
        setProperty("_q_showWithoutActivating",
            !(traits.takesTyping && IsManagerDecorated(traits.look)));
        setVisible(true);
        _SetXId(uint32(winId()));
        if (traits.feel == B_FLOATING_ALL_WINDOW_FEEL)
            raise();
        // Qt may have made a new X window: the shape never survives a show.
        reshape = true;
    } else if (!traits.visible && isVisible()) {
        setVisible(false);
    } else if (isVisible() && (old.feel != traits.feel || old.workspaces != traits.workspaces)) {
        _ApplyXState(true);
    } else if (!isVisible() && handle() != nullptr
        && (old.feel != traits.feel || old.workspaces != traits.workspaces)) {
        _ApplyXState(false);
    }

    if (reshape)
        _ApplyShape();
    const bool shown = isVisible() && !old.visible;
    // A frame the manager kept from before (emptied for a stand-in) shows the window again.
    if (shown && !IsManagerDecorated(traits.look) && fInParent == QPoint(0, 0))
        _ShapeFrame(true);
    _PlaceUnderlay();
    if (isVisible()
        && (shown || sizeChanged || decorationChanged || old.frame != traits.frame
            || old.shape != traits.shape))
        _AskPointer();
    // Over the desktop's background a window shows what lies behind it where it is.
    const PixelBox was = NativePixels(old.frame, old.look);
    const bool moved = first || was.x != box.x || was.y != box.y;
    if (sizeChanged || decorationChanged || shifted || (moved && _BlendsOverBackdrop())) {
        _Paint();
        return true;
    }
    return false;
}

// Where a compositing manager runs, frameless windows get a visual with alpha, so that their
// transparent pixels show the desktop; windows the window manager frames stay opaque. X fixes a
// window's visual when it makes the window, so a change makes a new one (shown again by Apply).
void NativeWindow::_ChooseVisual()
{
    const bool translucent = Compositor::Running() && !IsManagerDecorated(fTraits.look);
    if (handle() != nullptr && translucent == fTranslucent)
        return;
    if (handle() != nullptr) {
        destroy();
        _SetXId(0);
    }
    QSurfaceFormat wanted = format();
    wanted.setAlphaBufferSize(translucent ? 8 : -1);
    setFormat(wanted);
    fTranslucent = translucent;
    fStore = std::make_unique<QBackingStore>(this);
}

void NativeWindow::CompositingChanged()
{
    if (fHaveSpec)
        Apply(fTraits);
}

void NativeWindow::Reparented(bool ontoRoot, int32 x, int32 y)
{
    _EndStandIn();
    fChildOfRoot = ontoRoot;
    fInParent = QPoint(x, y);
    fFrame = 0;
    if (!ontoRoot)
        fBackdrop.LeaveParentsBackground(fXId);
    // A window shown on a canvas that a manager frames after all has its own box again.
    if (!ontoRoot && !IsManagerDecorated(fTraits.look))
        sManagerFramesFrameless = true;
    if (!ontoRoot && fHaveSpec && fXBox != _RootRect(fTraits))
        _InOneStep([&] { _ApplyTraits(fTraits); });
    // Where a compositor draws, the stand-in's window is made before the first change it shows:
    // a compositor that met it only then drew the change before the stand-in (the window missing
    // for a moment). Without one it waits for that change: a window per icon less at start-up.
    if (Compositor::Running() && !ontoRoot && fInParent == QPoint(0, 0)
        && !IsManagerDecorated(fTraits.look)) {
        _ReadVisual();
        fStandIn.Prepare(fVisual, fDepth);
        xcb_flush(X11::Connection());
    }
    // Drawn again over what is known behind it now, or as it is.
    if (!fTranslucent && fHasAlpha)
        _Paint();
}

void NativeWindow::BackdropChanged()
{
    if (_BlendsOverBackdrop())
        _PaintShown();
}

void NativeWindow::FollowScreenOrigin()
{
    // The stand-in shows the window where it now goes.
    if (fStandingIn) {
        _Change(fTraits, false);
        return;
    }
    if (!fHaveSpec)
        return;
    // The canvas moves with the window.
    fXBox.moveTopLeft(_RootRect(fTraits).topLeft() - fOnCanvas);
    if (_RequestGeometry(fXBox))
        _PlaceUnderlay();
}

// Qt skips a box equal to the one it believes the window has, and it believes the server's last
// report, which may answer an older request still on its way (a window that shrinks, grows and
// shrinks again at once would stay grown): the box asked for last decides, and where Qt would
// skip a new one, X is asked directly. True when anything was asked.
bool NativeWindow::_RequestGeometry(const QRect& rect)
{
    const bool asked = rect == fRequestedRect;
    fRequestedRect = rect;
    if (geometry() != rect) {
        setGeometry(rect);
        return true;
    }
    xcb_connection_t* c = X11::Connection();
    if (asked || c == nullptr || fXId == 0)
        return false;
    const uint32_t values[] = {
        uint32_t(rect.x()), uint32_t(rect.y()), uint32_t(rect.width()), uint32_t(rect.height())};
    xcb_configure_window(c, fXId,
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH
            | XCB_CONFIG_WINDOW_HEIGHT,
        values);
    xcb_flush(c);
    return true;
}

void NativeWindow::_ApplyFlags()
{
    Qt::WindowFlags wanted = Qt::Window;
    if (IsManagerDecorated(fTraits.look)) {
        wanted |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
        if ((fTraits.flags & B_NOT_CLOSABLE) == 0)
            wanted |= Qt::WindowCloseButtonHint;
        if ((fTraits.flags & B_NOT_MINIMIZABLE) == 0)
            wanted |= Qt::WindowMinimizeButtonHint;
        if ((fTraits.flags & B_NOT_ZOOMABLE) == 0)
            wanted |= Qt::WindowMaximizeButtonHint;
    } else {
        wanted |= Qt::FramelessWindowHint;
    }
    if (!fTraits.takesTyping)
        wanted |= Qt::WindowDoesNotAcceptFocus;
    if (flags() == wanted)
        return;
    setFlags(wanted);
    if (handle() != nullptr && uint32(winId()) != fXId) {
        _SetXId(uint32(winId()));
        _ApplyXState(isVisible());
        _ApplyShape();
    } else if (handle() != nullptr) {
        _ApplyXState(isVisible());
    }
}

// What the window says it is: a borderless window floating above all is a dock's window (window
// managers keep those above, on every desktop, undecorated, out of their placement and
// constraints, and mutter below a fullscreen window), and in a look with our border (floating,
// bordered) a utility one, a palette kept above by its state: mutter lowers a dock's window as
// the pointer leaves it, and one drawn larger over its neighbours showed below them until it
// shrank. Other borderless windows are ordinary ones that window managers leave undecorated;
// decorated windows keep Qt's type. Qt writes the type whenever its flags change, so this
// follows every change of flags (and of look) too.
void NativeWindow::_ApplyWindowType()
{
    if (X11::Connection() == nullptr || fXId == 0 || IsManagerDecorated(fTraits.look))
        return;
    std::vector<xcb_atom_t> type = {
        X11::Atom("_KDE_NET_WM_WINDOW_TYPE_OVERRIDE"), X11::Atom("_NET_WM_WINDOW_TYPE_NORMAL")};
    if (fTraits.feel == B_FLOATING_ALL_WINDOW_FEEL) {
        type = {X11::Atom(fTraits.look == B_NO_BORDER_WINDOW_LOOK ? "_NET_WM_WINDOW_TYPE_DOCK"
                                                                  : "_NET_WM_WINDOW_TYPE_UTILITY")};
    }
    X11::SetAtomListProperty(fXId, X11::Atom("_NET_WM_WINDOW_TYPE"), type);
}

// The EWMH state of the feel: above for B_FLOATING_ALL_WINDOW_FEEL; all desktops and sticky for
// it and for B_ALL_WORKSPACES, the current desktop otherwise; out of task bars and pagers for it and for every borderless window
// (nobody switches to a window that cannot be moved, resized, closed or minimised). Before the
// window is mapped the properties are written (Qt keeps them when it maps); afterwards the window
// manager is asked.
void NativeWindow::_ApplyXState(bool mapped, bool made)
{
    if (X11::Connection() == nullptr || fXId == 0)
        return;
    _ApplyWindowType();
    const bool floatAll = fTraits.feel == B_FLOATING_ALL_WINDOW_FEEL;
    const bool skip = floatAll || !IsManagerDecorated(fTraits.look);
    const bool allDesktops = floatAll || fTraits.workspaces == B_ALL_WORKSPACES;
    const uint32 desktop = allDesktops ? 0xFFFFFFFF : uint32(DisplayServer::CurrentWorkspace());
    const xcb_atom_t state = X11::Atom("_NET_WM_STATE");
    const xcb_atom_t above = X11::Atom("_NET_WM_STATE_ABOVE");
    const xcb_atom_t sticky = X11::Atom("_NET_WM_STATE_STICKY");
    const xcb_atom_t skipTaskbar = X11::Atom("_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t skipPager = X11::Atom("_NET_WM_STATE_SKIP_PAGER");
    const xcb_atom_t desktopAtom = X11::Atom("_NET_WM_DESKTOP");

    if (!mapped) {
        // A window Qt has just made holds no state yet (Qt writes its own when it maps it):
        // only an older one is asked for what others put there.
        std::vector<xcb_atom_t> atoms;
        if (!made) {
            for (xcb_atom_t a : X11::AtomListProperty(fXId, state))
                if (a != above && a != sticky && a != skipTaskbar && a != skipPager)
                    atoms.push_back(a);
        }
        if (floatAll)
            atoms.push_back(above);
        // Sticky as well as all desktops: xfwm4 reads "all desktops" alone on a new window as
        // its last desktop.
        if (allDesktops)
            atoms.push_back(sticky);
        if (skip)
            atoms.insert(atoms.end(), {skipTaskbar, skipPager});
        X11::SetAtomListProperty(fXId, state, atoms);
        X11::SetCardinalProperty(fXId, desktopAtom, desktop);
    } else {
        // _NET_WM_STATE_ADD 1, _NET_WM_STATE_REMOVE 0
        X11::SendRootMessage(fXId, state, floatAll ? 1 : 0, above, 0, 1);
        X11::SendRootMessage(fXId, state, allDesktops ? 1 : 0, sticky, 0, 1);
        X11::SendRootMessage(fXId, state, skip ? 1 : 0, skipTaskbar, skipPager, 1);
        X11::SendRootMessage(fXId, desktopAtom, desktop, 1);
        if (floatAll)
            raise();
    }
    fFloatingAllApplied = floatAll;
    fDesktopApplied = desktop;
}

int32 NativeWindow::_TabWidth() const
{
    const PixelBox box = NativePixels(fTraits.frame, fTraits.look);
    if (fTitleAdvance < 0 || fMeasuredTitle != fTraits.title) {
        fTitleAdvance =
            QFontMetrics(TabFont()).horizontalAdvance(QString::fromStdString(fTraits.title));
        fMeasuredTitle = fTraits.title;
    }
    int32 width = fTitleAdvance + 16;
    return std::clamp(width, std::min<int32>(24, box.width), box.width);
}

// The visible parts of the native window, in its own pixels; empty when it is not shaped at all.
bool NativeWindow::_Shaped() const
{
    return fTraits.shape != nullptr || DecorationOf(fTraits.look).tabHeight > 0;
}

std::vector<xcb_rectangle_t> NativeWindow::_ShapeRects(bool* shaped) const
{
    const Decoration d = DecorationOf(fTraits.look);
    const PixelBox box = NativePixels(fTraits.frame, fTraits.look);
    const PixelBox content = ContentPixels(fTraits.frame);
    std::vector<xcb_rectangle_t> rects;
    *shaped = _Shaped();
    if (!*shaped)
        return rects;
    if (d.tabHeight > 0)
        rects.push_back({0, 0, uint16_t(_TabWidth()), uint16_t(d.tabHeight)});
    if (fTraits.shape == nullptr) {
        rects.push_back({0, int16_t(d.tabHeight), uint16_t(box.width),
            uint16_t(box.height - d.tabHeight)});
        return rects;
    }
    for (const MaskRect& r : *fTraits.shape) {
        int32 left = std::max<int32>(r.x, 0);
        int32 top = std::max<int32>(r.y, 0);
        int32 right = std::min<int32>(r.x + r.width, content.width);
        int32 bottom = std::min<int32>(r.y + r.height, content.height);
        if (right > left && bottom > top)
            rects.push_back({int16_t(left + d.left), int16_t(top + d.top), uint16_t(right - left),
                uint16_t(bottom - top)});
    }
    return rects;
}

void NativeWindow::_ApplyShape()
{
    xcb_connection_t* c = X11::Connection();
    if (c == nullptr || fXId == 0)
        return;
    bool shaped = false;
    std::vector<xcb_rectangle_t> rects = _ShapeRects(&shaped);
    if (_OnCanvas()) {
        // The compositor applies a shape in its own time, before or after the pixels it goes
        // with, which are transparent outside it anyway (_Paint): the bounding shape holds the
        // shape before the change as well, so that it never cuts either picture.
        const PixelBox box = NativePixels(fTraits.frame, fTraits.look);
        std::vector<xcb_rectangle_t> now = shaped
            ? rects
            : std::vector<xcb_rectangle_t>{{0, 0, uint16_t(box.width), uint16_t(box.height)}};
        for (xcb_rectangle_t& r : now) {
            r.x = int16_t(r.x + fOnCanvas.x());
            r.y = int16_t(r.y + fOnCanvas.y());
        }
        // A growing canvas keeps its old bounding shape until it has its new size, which the
        // new one would be cut to (mutter cuts a shape to the size it knows), and the part it
        // gains has no pixels of ours yet.
        if (!fCanvasGrowing) {
            const std::vector<xcb_rectangle_t> both = fCanvasShape.Show(std::move(now));
            xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                XCB_CLIP_ORDERING_UNSORTED, fXId, 0, 0, uint32_t(both.size()), both.data());
        }
        // The pointer is taken where the window and its underlay would take it: the tab and
        // the box below it.
        const int32 tab = DecorationOf(fTraits.look).tabHeight;
        std::vector<xcb_rectangle_t> input = {
            {0, int16_t(tab), uint16_t(box.width), uint16_t(std::max<int32>(box.height - tab, 0))}};
        if (tab > 0)
            input.push_back({0, 0, uint16_t(_TabWidth()), uint16_t(tab)});
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
            fXId, int16_t(fOnCanvas.x()), int16_t(fOnCanvas.y()), uint32_t(input.size()),
            input.data());
        fInputShaped = true;
        return;
    }
    if (fInputShaped) {
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, fXId, 0, 0, XCB_NONE);
        fInputShaped = false;
        fCanvasShape.Clear();
    }
    if (fStandingIn) {
        // The stand-in shows the window meanwhile.
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
            fXId, 0, 0, 0, nullptr);
        return;
    }
    if (!shaped) {
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, fXId, 0, 0, XCB_NONE);
        return;
    }
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
        fXId, 0, 0, uint32_t(rects.size()), rects.data());
}

// A window clipped to a picture shows the picture but takes input over its whole content: X
// gives a window input only inside its bounding shape, so an input-only window right under it
// takes the pointer over the holes.
void NativeWindow::_PlaceUnderlay()
{
    // On a canvas the window takes the pointer over its holes itself.
    if (!isVisible() || fTraits.shape == nullptr || fXId == 0 || _OnCanvas()) {
        fUnderlay.Remove();
    } else {
        PixelBox content = ContentPixels(fTraits.frame);
        int32 originX = 0, originY = 0;
        ScreenOrigin(&originX, &originY);
        content.x += originX;
        content.y += originY;
        fUnderlay.Place(_TopLevel(), content);
    }
    DisplayServer::SetUnderlayId(this, fUnderlay.XId());
}

// Whether the window takes the pointer at (x, y) of its native box: anywhere in a window clipped
// to a picture (the underlay takes the holes), elsewhere where its shape shows it.
bool NativeWindow::_TakesInputAt(int32 x, int32 y) const
{
    const PixelBox box = NativePixels(fTraits.frame, fTraits.look);
    if (x < 0 || y < 0 || x >= box.width || y >= box.height)
        return false;
    const Decoration d = DecorationOf(fTraits.look);
    const PixelBox content = ContentPixels(fTraits.frame);
    if (fTraits.shape != nullptr && x >= d.left && y >= d.top && x < d.left + content.width
        && y < d.top + content.height)
        return true;
    bool shaped = false;
    const std::vector<xcb_rectangle_t> rects = _ShapeRects(&shaped);
    if (!shaped)
        return true;
    for (const xcb_rectangle_t& r : rects)
        if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height)
            return true;
    return false;
}

// The child of the root that holds the window: itself, or the frame of a window manager, which
// is read once per reparent (the windows are stacked and the pointer is found by it after every
// change, and each read is a round trip).
xcb_window_t NativeWindow::_TopLevel()
{
    if (fChildOfRoot || fXId == 0)
        return fXId;
    if (fFrame == 0)
        fFrame = X11::TopLevel(fXId);
    return fFrame;
}

// After the window was shown, moved, resized or reshaped. X reports crossings when windows move
// but not when shapes change, so a window reshaped in steps under a resting pointer can leave X
// believing the pointer is elsewhere, and the real leave never comes: when X's idea differs from
// the window's own, warping the pointer onto itself makes X look again and report the crossing.
// And a pointer at rest makes no motion, so a window that came under it would not learn where it
// is: it gets a move of its own, which the client treats as any other. The question goes out with
// the change and is answered once the X server is let go, so that no other client waits for the
// round trip (the reply still tells the pointer after the change).
void NativeWindow::_AskPointer()
{
    xcb_connection_t* c = X11::Connection();
    if (c == nullptr || fXId == 0 || fPointerAsked)
        return;
    fPointerQuery = xcb_query_pointer(c, X11::Root());
    fPointerAsked = true;
}

void NativeWindow::_AnswerPointer()
{
    xcb_connection_t* c = X11::Connection();
    if (!fPointerAsked || c == nullptr)
        return;
    fPointerAsked = false;
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c, fPointerQuery, nullptr);
    if (reply == nullptr || fXId == 0 || !isVisible()) {
        free(reply);
        return;
    }
    const int32 rootX = reply->root_x;
    const int32 rootY = reply->root_y;
    const uint32 buttons = ButtonsOfMask(reply->mask);
    const xcb_window_t top = reply->child;
    free(reply);
    const QRect box = _RootRect(fTraits);
    const bool inside = _TakesInputAt(rootX - box.x(), rootY - box.y());
    const bool xInside = top != 0
        && (top == fUnderlay.XId() || top == _TopLevel()
            || (fStandIn.Shown() && top == fStandIn.XId()));
    // A warp by nothing from wherever the pointer is by then: the position read above may be
    // stale already, and warping there would undo the user's latest move.
    if (inside != xInside) {
        xcb_warp_pointer(c, XCB_NONE, XCB_NONE, 0, 0, 0, 0, 0, 0);
        xcb_flush(c);
    }
    if (inside)
        _SendPointer(rootX, rootY, buttons, false);
}

void NativeWindow::ShowFrame(FrameBuffer&& frame)
{
    _TakeFrame(std::move(frame));
    _PaintShown();
}

void NativeWindow::_PaintShown()
{
    if (!fStandingIn) {
        _Paint();
        return;
    }
    // A new picture while the window waits for the manager: the stand-in shows it.
    _InOneStep([&] {
        _Paint();
        if (!_ShowStandIn())
            _Reveal();
    });
}

void NativeWindow::_TakeFrame(FrameBuffer&& frame)
{
    if (frame.Width() <= 0 || frame.Height() <= 0)
        return;
    // The frame is kept and shown in place, read only: it shares its pixels with the window's
    // own buffer until the window draws again.
    fContent = QImage();
    fPixels = std::move(frame);
    fContent = QImage(reinterpret_cast<const uchar*>(std::as_const(fPixels).Bits()),
        fPixels.Width(), fPixels.Height(), fPixels.BytesPerRow(), QImage::Format_ARGB32);
    fHasAlpha = false;
    for (int y = 0; y < fContent.height() && !fHasAlpha; y++) {
        const auto* row = reinterpret_cast<const uint32*>(fContent.constScanLine(y));
        for (int x = 0; x < fContent.width() && !fHasAlpha; x++)
            fHasAlpha = row[x] < 0xFF000000u;
    }
}

bool NativeWindow::_BlendsOverBackdrop() const
{
    return !fTranslucent && fHasAlpha && !fContent.isNull() && !IsManagerDecorated(fTraits.look)
        && Backdrop::Known(fChildOfRoot);
}

QImage NativeWindow::_FramedPicture()
{
    const PixelBox box = NativePixels(fTraits.frame, fTraits.look);
    const Decoration d = DecorationOf(fTraits.look);
    QImage image(box.width, box.height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(d.left, d.top, fContent);
    _DrawDecoration(painter);
    return image;
}

bool NativeWindow::_PaintOverBackdrop()
{
    const QRect root = _RootRect(fTraits);
    return fBackdrop.Paint(fXId, fChildOfRoot, root.x(), root.y(), _FramedPicture(), sServerHeld);
}

// The backing store's image where its pixels are 32-bit words with the colour in the low 24
// bits, one per window pixel; null otherwise.
QImage* NativeWindow::_StoreImage() const
{
    QPaintDevice* device = fStore->paintDevice();
    if (device == nullptr || device->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    const bool words = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
        || format == QImage::Format_ARGB32_Premultiplied;
    return words && image->devicePixelRatio() == 1 ? image : nullptr;
}

// Only on the root: in a window manager's frame the manager resizes the window when it chooses,
// and a paint at the new size may have been cut to the size Qt believed the window had then (Qt
// clips what it puts on screen to its last report of the window's size), so the Expose of the
// manager's resize is what shows the rest.
bool NativeWindow::ExposeIsStale(uint32 sequence) const
{
    return fChildOfRoot && fPaintedWhole && isExposed() && int32(sequence - fPaintSequence) < 0;
}

void NativeWindow::_Paint()
{
    if (!isExposed() || fStore == nullptr)
        return;
    // Exposes caused by requests the server handles before this one ask for what this paint
    // puts on screen anyway.
    xcb_connection_t* c = X11::Connection();
    const uint32 sequence = c != nullptr ? xcb_no_operation(c).sequence : 0;
    const PixelBox box = NativePixels(fTraits.frame, fTraits.look);
    const Decoration d = DecorationOf(fTraits.look);
    const QSize size(box.width, box.height);
    const QRect all(QPoint(0, 0), size);
    if (_BlendsOverBackdrop() && _PaintOverBackdrop()) {
        fPaintedWhole = c != nullptr;
        fPaintSequence = sequence;
        return;
    }
    // On a canvas the window's pixels lie where the window is in it, with nothing around them.
    const bool canvas = _OnCanvas();
    if (canvas && fCanvasGrowing)
        return;
    const QRect whole = canvas ? QRect(QPoint(0, 0), fXBox.size()) : all;
    // Around the window the canvas stays transparent: only where the window was painted last and
    // where it is now are put again (a canvas has up to four times the window's pixels).
    const QRect onCanvas(fOnCanvas, size);
    const QRect area = canvas && !fPaintedOnCanvas.isEmpty() && fStore->size() == whole.size()
        ? fPaintedOnCanvas.united(onCanvas)
        : whole;
    fPaintedOnCanvas = canvas ? onCanvas : QRect();
    if (fStore->size() != whole.size())
        fStore->resize(whole.size());
    fStore->beginPaint(area);
    {
        QPainter painter(fStore->paintDevice());
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        if (canvas) {
            painter.fillRect(whole, Qt::transparent);
            painter.translate(fOnCanvas);
            bool shaped = false;
            const std::vector<xcb_rectangle_t> rects = _ShapeRects(&shaped);
            if (shaped) {
                QRegion region;
                for (const xcb_rectangle_t& r : rects)
                    region += QRect(r.x, r.y, r.width, r.height);
                painter.setClipRegion(region);
            }
        }
        QImage* store = _StoreImage();
        const QRect content(QPoint(d.left, d.top), fContent.size());
        if (fContent.isNull() || fTranslucent || store == nullptr || content != all)
            painter.fillRect(all, fTranslucent ? Qt::transparent : Qt::black);
        if (!fContent.isNull() && fTranslucent) {
            painter.drawImage(d.left, d.top, fContent);
        } else if (!fContent.isNull() && store != nullptr && all.contains(content)) {
            // Without a compositor the colours are shown as they are, whatever their alpha:
            // opaque words, alike in the store's layouts, written straight into it.
            for (int y = 0; y < fContent.height(); y++)
                Opaque(reinterpret_cast<const uint32*>(fContent.constScanLine(y)),
                    reinterpret_cast<uint32*>(store->scanLine(d.top + y)) + d.left,
                    fContent.width());
        } else if (!fContent.isNull()) {
            QImage opaque(fContent.size(), QImage::Format_RGB32);
            for (int y = 0; y < fContent.height(); y++)
                Opaque(reinterpret_cast<const uint32*>(fContent.constScanLine(y)),
                    reinterpret_cast<uint32*>(opaque.scanLine(y)), fContent.width());
            painter.drawImage(d.left, d.top, opaque);
        }
        _DrawDecoration(painter);
    }
    fStore->endPaint();
    fStore->flush(area);
    if (area == whole) {
        fPaintedWhole = c != nullptr;
        fPaintSequence = sequence;
    }
}

void NativeWindow::_DrawDecoration(QPainter& painter)
{
    const Decoration d = DecorationOf(fTraits.look);
    if (d.left == 0 && d.top == 0)
        return;
    const PixelBox box = NativePixels(fTraits.frame, fTraits.look);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(kBorderColor);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, d.tabHeight, box.width - 1, box.height - d.tabHeight - 1);
    if (d.tabHeight > 0) {
        const QRect tab(0, 0, _TabWidth(), d.tabHeight);
        painter.fillRect(tab, kTabColor);
        painter.drawRect(tab.adjusted(0, 0, -1, 0));
        painter.setPen(Qt::black);
        painter.setFont(TabFont());
        painter.drawText(tab.adjusted(8, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
            QString::fromStdString(fTraits.title));
    }
}

void NativeWindow::RaiseWindow()
{
    if (!isVisible())
        return;
    raise();
    _PlaceUnderlay();
}

void NativeWindow::FocusWindow()
{
    if (isVisible())
        requestActivate();
}

bool NativeWindow::event(QEvent* event)
{
    switch (event->type()) {
        case QEvent::Close: {
            // The window manager's close button: the client decides.
            fTarget.SendMessage(B_QUIT_REQUESTED);
            event->ignore();
            return true;
        }
        default:
            return QWindow::event(event);
    }
}

// Crossings come straight from X (Qt's own enter and leave tracking loses the real leave after
// X reported a passing one while the window was reconfigured under the pointer). X reports each
// crossing of a Qt window twice, as a core event and as an XInput one, and Qt may take the core
// enter that follows a leave in its queue for itself: the first copy counts, and the crossings
// of one X window go in and out by turns, so one in the same direction as the last is the other.
void NativeWindow::HandleCrossing(uint32 xid, bool entered, uint32 time, int32 rootX, int32 rootY,
    uint32 buttons)
{
    CrossingSeen& seen = xid != 0 && xid == fUnderlay.XId() ? fSeenOnUnderlay : fSeenOnWindow;
    if (seen.xid == xid && seen.entered == entered)
        return;
    seen = {xid, entered};
    fCrossed = true;
    fCrossingTime = time;
    fCrossingEntered = entered;
    _SendPointer(rootX, rootY, buttons, !entered);
}

void NativeWindow::_SendPointer(int32 rootX, int32 rootY, uint32 buttons, bool left)
{
    BMessage message = _PointerMessage(B_MOUSE_MOVED, rootX, rootY, buttons, CurrentModifiers());
    if (left)
        message.AddBool("be:left", true);
    fTarget.SendMessage(&message);
}

// A mouse message for a pointer at a root position: platform coordinates start at the primary
// monitor.
BMessage NativeWindow::_PointerMessage(uint32 what, int32 rootX, int32 rootY, uint32 buttons,
    uint32 modifiers) const
{
    const PixelBox box = NativePixels(fTraits.frame, fTraits.look);
    const Decoration d = DecorationOf(fTraits.look);
    int32 originX = 0, originY = 0;
    ScreenOrigin(&originX, &originY);
    const BPoint screen(rootX - originX, rootY - originY);
    BMessage message(what);
    message.AddInt64("when", system_time());
    message.AddPoint("where", BPoint(screen.x - box.x - d.left, screen.y - box.y - d.top));
    message.AddPoint("screen_where", screen);
    message.AddInt32("buttons", int32(buttons));
    message.AddInt32("modifiers", int32(modifiers));
    return message;
}

// The underlay's motions and clicks, as the Qt window's own would come (motion, press and release
// events share one layout).
void NativeWindow::HandleUnderlayInput(const xcb_button_press_event_t& event)
{
    const uint8 kind = event.response_type & 0x7f;
    // The state is the one before the event: a press adds its button, a release takes it away.
    const uint32 button = kind == XCB_MOTION_NOTIFY || event.detail == 0 || event.detail > 3
        ? 0
        : ButtonsOfMask(uint16(XCB_BUTTON_MASK_1 << (event.detail - 1)));
    if (kind != XCB_MOTION_NOTIFY && button == 0)
        return;  // wheel buttons
    const uint32 modifiers = ModifiersOfMask(event.state);
    SetCurrentModifiers(modifiers);
    uint32 what = B_MOUSE_MOVED;
    uint32 buttons = ButtonsOfMask(event.state);
    int32 clicks = 0;
    if (kind == XCB_BUTTON_PRESS) {
        what = B_MOUSE_DOWN;
        buttons |= button;
        // Presses on the window and on its underlay make one multiple click.
        clicks = _CountClick(button, event.time, QPointF(event.root_x, event.root_y));
    } else if (kind == XCB_BUTTON_RELEASE) {
        what = B_MOUSE_UP;
        buttons &= ~button;
    }
    BMessage message = _PointerMessage(what, event.root_x, event.root_y, buttons, modifiers);
    if (clicks > 0)
        message.AddInt32("clicks", clicks);
    fTarget.SendMessage(&message);
}

void NativeWindow::exposeEvent(QExposeEvent*)
{
    fPaintedOnCanvas = QRect();
    if (isExposed())
        _Paint();
}

void NativeWindow::_SendMouse(uint32 what, QMouseEvent* event, int32 clicks)
{
    const Decoration d = DecorationOf(fTraits.look);
    SetCurrentModifiers(ModifiersOf(event->modifiers()));
    BMessage message(what);
    message.AddInt64("when", system_time());
    message.AddPoint("where",
        BPoint(event->position().x() - fOnCanvas.x() - d.left,
            event->position().y() - fOnCanvas.y() - d.top));
    int32 originX = 0, originY = 0;
    ScreenOrigin(&originX, &originY);
    message.AddPoint("screen_where",
        BPoint(event->globalPosition().x() - originX, event->globalPosition().y() - originY));
    message.AddInt32("buttons", int32(ButtonsOf(event->buttons())));
    message.AddInt32("modifiers", int32(ModifiersOf(event->modifiers())));
    if (clicks > 0)
        message.AddInt32("clicks", clicks);
    fTarget.SendMessage(&message);
}

// Crossings come straight from X as Qt reads them, motions later, from Qt's own queue: a motion
// that X reported before the last crossing handled would come after it and put the pointer back
// where it had been (onto a window it has left, which would grow again). Such a motion is dropped.
// X's clock counts milliseconds: in the millisecond of a leave a motion of the window is taken as
// one from before it (after a leave X reports an enter before any motion in the window), in that
// of an enter as one after it.
void NativeWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (fCrossed) {
        const int32 after = int32(uint32(event->timestamp()) - fCrossingTime);
        if (after < 0 || (after == 0 && !fCrossingEntered))
            return;
    }
    _SendMouse(B_MOUSE_MOVED, event);
}

// Each press is one B_MOUSE_DOWN. Qt sends the second press of a double click twice (as a press
// and as a double click), so the double-click event is left alone and presses are counted here,
// with the desktop's interval and distance: the second press of a double click has "clicks" 2, the
// third 3.
int32 NativeWindow::_CountClick(uint32 button, ulong time, QPointF where)
{
    const QStyleHints* hints = QGuiApplication::styleHints();
    const bool again = fLastPress.clicks > 0 && int(button) == fLastPress.button
        && time - fLastPress.time <= ulong(hints->mouseDoubleClickInterval())
        && (where - fLastPress.where).manhattanLength() <= hints->mouseDoubleClickDistance();
    fLastPress.clicks = again ? fLastPress.clicks + 1 : 1;
    fLastPress.time = time;
    fLastPress.button = int(button);
    fLastPress.where = where;
    return fLastPress.clicks;
}

void NativeWindow::mousePressEvent(QMouseEvent* event)
{
    _SendMouse(B_MOUSE_DOWN, event,
        _CountClick(ButtonsOf(event->button()), event->timestamp(), event->globalPosition()));
}

void NativeWindow::mouseReleaseEvent(QMouseEvent* event)
{
    _SendMouse(B_MOUSE_UP, event);
}

void NativeWindow::_SendKey(uint32 what, QKeyEvent* event)
{
    SetCurrentModifiers(ModifiersOf(event->modifiers()));
    QByteArray bytes;
    if (char byte = KeyByte(event->key()))
        bytes = QByteArray(1, byte);
    else
        bytes = event->text().toUtf8();
    if (bytes.isEmpty())
        return;
    BMessage message(what);
    message.AddInt64("when", system_time());
    message.AddString("bytes", bytes.constData());
    message.AddInt8("byte", int8(bytes[0]));
    message.AddInt32("key", int32(event->nativeScanCode()));
    message.AddInt32("raw_char", int32(uint8(bytes[0])));
    message.AddInt32("modifiers", int32(ModifiersOf(event->modifiers())));
    if (event->isAutoRepeat())
        message.AddInt32("be:key_repeat", 1);
    fTarget.SendMessage(&message);
}

void NativeWindow::keyPressEvent(QKeyEvent* event)
{
    _SendKey(B_KEY_DOWN, event);
}

void NativeWindow::keyReleaseEvent(QKeyEvent* event)
{
    _SendKey(B_KEY_UP, event);
}

void NativeWindow::focusInEvent(QFocusEvent*)
{
    BMessage message(B_WINDOW_ACTIVATED);
    message.AddBool("active", true);
    message.AddBool("be:native", true);
    fTarget.SendMessage(&message);
}

void NativeWindow::focusOutEvent(QFocusEvent*)
{
    BMessage message(B_WINDOW_ACTIVATED);
    message.AddBool("active", false);
    message.AddBool("be:native", true);
    fTarget.SendMessage(&message);
}

void NativeWindow::moveEvent(QMoveEvent*)
{
    _ReportManagerGeometry();
}

void NativeWindow::resizeEvent(QResizeEvent*)
{
    _ReportManagerGeometry();
    // A canvas the manager has just grown shows the window's newest shape and picture now that
    // Qt knows its size (Qt cuts what it puts to the size it last heard of: the Expose of the
    // grow may have been handled before). Any size X reports ends the wait.
    if (!_OnCanvas())
        return;
    fPaintedOnCanvas = QRect();
    if (fCanvasGrowing)
        _ShowGrownCanvas();
    else if (isExposed() && size() == fXBox.size())
        _Paint();
}

// A canvas that has grown (or waited long enough) shows the window's newest shape and picture.
void NativeWindow::_ShowGrownCanvas()
{
    if (!fCanvasGrowing)
        return;
    fCanvasGrowing = false;
    _InOneStep([&] {
        _ApplyShape();
        _Paint();
    });
}

// Only a window manager moves or resizes windows behind the client's back, and only the
// windows it decorates: tell the client their new content frame.
void NativeWindow::_ReportManagerGeometry()
{
    if (!fHaveSpec || !isVisible() || !IsManagerDecorated(fTraits.look))
        return;
    const QRect g = geometry();
    if (g == _RootRect(fTraits))
        return;
    // Back into platform coordinates, which start at the primary monitor's top-left.
    int32 originX = 0, originY = 0;
    ScreenOrigin(&originX, &originY);
    const QRect local = g.translated(-originX, -originY);
    BMessage message(kMsgServerFrame);
    message.AddRect("frame",
        BRect(local.x(), local.y(), local.x() + local.width() - 1, local.y() + local.height() - 1));
    fTarget.SendMessage(&message);
}

}  // namespace BPrivate
