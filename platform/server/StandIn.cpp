// The stand-in window: made on Qt's connection, shown and emptied under the X server grab of the
// change it covers; its input and exposures reach its window through the display server. Its
// picture waits in a pixmap on the server: shown, repainted and handed back to the window by a
// copy there.
#include <server/StandIn.h>

#include <xcb/shape.h>

#include <server/Canvas.h>
#include <server/X11.h>

namespace BPrivate {

namespace {

// A pixmap of `size` and `depth` in `*pixmap`, made anew when its size `*had` differs.
void KeepPixmap(xcb_pixmap_t* pixmap, QSize* had, const QSize& size, uint8_t depth)
{
    xcb_connection_t* c = X11::Connection();
    if (*pixmap != 0 && *had != size) {
        xcb_free_pixmap(c, *pixmap);
        *pixmap = 0;
    }
    if (*pixmap == 0) {
        *pixmap = xcb_generate_id(c);
        xcb_create_pixmap(c, depth, *pixmap, X11::Root(), uint16_t(size.width()),
            uint16_t(size.height()));
        *had = size;
    }
}

}  // namespace

StandIn::~StandIn()
{
    _Destroy();
}

void StandIn::_Destroy()
{
    xcb_connection_t* c = X11::Connection();
    if (c != nullptr) {
        if (fXId != 0)
            xcb_destroy_window(c, fXId);
        if (fColormap != 0)
            xcb_free_colormap(c, fColormap);
        if (fCanvas != 0)
            xcb_free_pixmap(c, fCanvas);
        if (fComposed != 0)
            xcb_free_pixmap(c, fComposed);
    }
    fXId = 0;
    fColormap = 0;
    fCanvas = 0;
    fCanvasSize = QSize();
    fBox = QRect();
    fShown = false;
    fXBox = QRect();
    fComposed = 0;
    fComposedSize = QSize();
}

bool StandIn::_OnCanvas() const
{
    return fDepth == 32 && X11::IsXWayland();
}

bool StandIn::Prepare(xcb_visualid_t visual, uint8_t depth)
{
    xcb_connection_t* c = X11::Connection();
    if (c == nullptr || (depth != 24 && depth != 32))
        return false;
    if (fXId != 0 && (visual != fVisual || depth != fDepth))
        _Destroy();
    if (fXId == 0) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        fVisual = visual;
        fDepth = depth;
        fXId = xcb_generate_id(c);
        // Not a window manager's to frame or stack; no background, so nothing shows before
        // the picture; the pointer's crossings, motions and clicks, and exposures.
        uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 0, 1,
            XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW
                | XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_BUTTON_PRESS
                | XCB_EVENT_MASK_BUTTON_RELEASE,
            0};
        uint32_t mask = XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT
            | XCB_CW_EVENT_MASK;
        if (visual != screen->root_visual) {
            fColormap = xcb_generate_id(c);
            xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, fColormap, X11::Root(), visual);
            values[4] = fColormap;
            mask |= XCB_CW_COLORMAP;
        }
        xcb_create_window(c, depth, fXId, X11::Root(), -1, -1, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, visual, mask, values);
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
            fXId, 0, 0, 0, nullptr);
        xcb_map_window(c, fXId);
    }
    return true;
}

xcb_pixmap_t StandIn::Canvas(const QSize& size, xcb_visualid_t visual, uint8_t depth)
{
    if (size.isEmpty() || !Prepare(visual, depth))
        return 0;
    KeepPixmap(&fCanvas, &fCanvasSize, size, depth);
    // Drawn anew for the next showing: where it was shown is not where it will be.
    fBox = QRect();
    return fCanvas;
}

bool StandIn::Show(xcb_window_t above, const QRect& box, const std::vector<xcb_rectangle_t>* shape)
{
    xcb_connection_t* c = X11::Connection();
    if (c == nullptr || fCanvas == 0 || above == 0 || box.size() != fCanvasSize)
        return false;
    if (_OnCanvas())
        return _ShowOnCanvas(above, box, shape);
    const uint32_t values[] = {uint32_t(box.x()), uint32_t(box.y()), uint32_t(box.width()),
        uint32_t(box.height()), above, XCB_STACK_MODE_ABOVE};
    xcb_configure_window(c, fXId,
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH
            | XCB_CONFIG_WINDOW_HEIGHT | XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
        values);
    if (shape == nullptr)
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, fXId, 0, 0, XCB_NONE);
    else
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
            fXId, 0, 0, uint32_t(shape->size()), shape->data());
    // Drawn once shaped: X draws only what a window shows.
    _Copy(fXId);
    fBox = box;
    fShown = true;
    return true;
}

bool StandIn::_ShowOnCanvas(xcb_window_t above, const QRect& box,
    const std::vector<xcb_rectangle_t>* shape)
{
    xcb_connection_t* c = X11::Connection();
    const std::vector<xcb_rectangle_t> now = shape != nullptr
        ? *shape
        : std::vector<xcb_rectangle_t>{{0, 0, uint16_t(box.width()), uint16_t(box.height())}};
    const QRect xbox = fShown && !fXBox.isEmpty() ? CanvasBox(fXBox, fShownBox, box) : box;
    const std::vector<xcb_rectangle_t> input = _Placed(box.translated(-xbox.topLeft()), now);
    _Compose(xbox.size(), box.topLeft() - xbox.topLeft(), input);
    // The old picture shows until the new buffer comes: where the X window keeps its size, its
    // shape stays in the bounding one.
    if (!fShown || xbox.size() != fXBox.size())
        fBounding.Clear();
    const std::vector<xcb_rectangle_t> bounding = fBounding.Show(input);
    if (xbox != fXBox || !fShown) {
        const uint32_t values[] = {uint32_t(xbox.x()), uint32_t(xbox.y()), uint32_t(xbox.width()),
            uint32_t(xbox.height()), above, XCB_STACK_MODE_ABOVE};
        xcb_configure_window(c, fXId,
            XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH
                | XCB_CONFIG_WINDOW_HEIGHT | XCB_CONFIG_WINDOW_SIBLING
                | XCB_CONFIG_WINDOW_STACK_MODE,
            values);
    } else {
        StackAbove(above);
    }
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
        fXId, 0, 0, uint32_t(bounding.size()), bounding.data());
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, fXId,
        0, 0, uint32_t(input.size()), input.data());
    _CopyTo(fXId, fComposed, fComposedSize);
    fXBox = xbox;
    fShownBox = box;
    fBox = box;
    fShown = true;
    return true;
}

std::vector<xcb_rectangle_t> StandIn::_Placed(const QRect& box,
    const std::vector<xcb_rectangle_t>& shape) const
{
    std::vector<xcb_rectangle_t> placed = shape;
    for (xcb_rectangle_t& r : placed) {
        r.x = int16_t(r.x + box.x());
        r.y = int16_t(r.y + box.y());
    }
    return placed;
}

void StandIn::_Compose(const QSize& size, const QPoint& at,
    const std::vector<xcb_rectangle_t>& shape)
{
    xcb_connection_t* c = X11::Connection();
    KeepPixmap(&fComposed, &fComposedSize, size, fDepth);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const uint32_t transparent = 0;
    xcb_create_gc(c, gc, fComposed, XCB_GC_FOREGROUND, &transparent);
    const xcb_rectangle_t all = {0, 0, uint16_t(size.width()), uint16_t(size.height())};
    xcb_poly_fill_rectangle(c, fComposed, gc, 1, &all);
    // The picture's pixels outside its shape stay transparent: the old shape, still in the
    // bounding one, would show them.
    xcb_set_clip_rectangles(c, XCB_CLIP_ORDERING_UNSORTED, gc, 0, 0, uint32_t(shape.size()),
        shape.data());
    xcb_copy_area(c, fCanvas, fComposed, gc, 0, 0, int16_t(at.x()), int16_t(at.y()),
        uint16_t(fCanvasSize.width()), uint16_t(fCanvasSize.height()));
    xcb_free_gc(c, gc);
}

void StandIn::_CopyTo(xcb_window_t window, xcb_pixmap_t pixmap, const QSize& size) const
{
    xcb_connection_t* c = X11::Connection();
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, window, 0, nullptr);
    xcb_copy_area(c, pixmap, window, gc, 0, 0, 0, 0, uint16_t(size.width()),
        uint16_t(size.height()));
    xcb_free_gc(c, gc);
}

void StandIn::_Copy(xcb_window_t window) const
{
    _CopyTo(window, fCanvas, fCanvasSize);
}

void StandIn::Repaint()
{
    if (!fShown || X11::Connection() == nullptr)
        return;
    if (_OnCanvas())
        _CopyTo(fXId, fComposed, fComposedSize);
    else
        _Copy(fXId);
}

void StandIn::StackAbove(xcb_window_t window)
{
    xcb_connection_t* c = X11::Connection();
    if (!fShown || c == nullptr || window == 0)
        return;
    const uint32_t values[] = {window, XCB_STACK_MODE_ABOVE};
    xcb_configure_window(c, fXId, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
}

void StandIn::Wait::Begin(uint32_t sequence)
{
    busy = true;
    asked = false;
    fSequence = sequence;
    sizeReported = false;
    frameReported = false;
}

bool StandIn::PutOn(xcb_window_t window, const QRect& box) const
{
    if (X11::Connection() == nullptr || fCanvas == 0 || window == 0 || fBox.isEmpty()
        || box != fBox)
        return false;
    _Copy(window);
    return true;
}

void StandIn::Hide()
{
    xcb_connection_t* c = X11::Connection();
    if (!fShown || c == nullptr)
        return;
    fShown = false;
    fXBox = QRect();
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
        fXId, 0, 0, 0, nullptr);
    // Off the screen as well, so that nobody looking for a window at the window's box finds it.
    const uint32_t values[] = {uint32_t(-1), uint32_t(-1), 1, 1};
    xcb_configure_window(c, fXId,
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH
            | XCB_CONFIG_WINDOW_HEIGHT,
        values);
}

}  // namespace BPrivate
