// The override-redirect window that holds a window's picture while a window manager changes the
// window's geometry: made on Qt's connection on first use, shown and hidden under the server
// grab of the change it covers.
#include <server/StandIn.h>

#include <xcb/shape.h>

#include <server/X11.h>

namespace BPrivate {

namespace {

// A TrueColor visual of depth 32 on the screen, or 0.
xcb_visualid_t AlphaVisual()
{
    xcb_connection_t* c = X11::Connection();
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem > 0; xcb_depth_next(&d)) {
        if (d.data->depth != 32)
            continue;
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v))
            if (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR)
                return v.data->visual_id;
    }
    return 0;
}

}  // namespace

StandIn::~StandIn()
{
    xcb_connection_t* c = fXId != 0 ? X11::Connection() : nullptr;
    if (c != nullptr) {
        xcb_destroy_window(c, fXId);
        xcb_free_colormap(c, fColormap);
    }
}

bool StandIn::Show(xcb_window_t above, const PixelBox& box,
    const std::vector<xcb_rectangle_t>* shape, const QImage& image)
{
    xcb_connection_t* c = X11::Connection();
    if (c == nullptr || box.width <= 0 || box.height <= 0 || image.isNull())
        return false;
    if (fXId == 0) {
        const xcb_visualid_t visual = AlphaVisual();
        if (visual == 0)
            return false;
        fColormap = xcb_generate_id(c);
        xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, fColormap, X11::Root(), visual);
        fXId = xcb_generate_id(c);
        // Transparent where nothing is drawn yet; no window manager frames or stacks it.
        const uint32_t values[] = {0, 0, 1, fColormap};
        xcb_create_window(c, 32, fXId, X11::Root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
            visual,
            XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_COLORMAP,
            values);
        // The pointer goes through to the window below, which keeps every crossing and click.
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
            fXId, 0, 0, 0, nullptr);
    }
    uint32_t values[] = {uint32_t(box.x), uint32_t(box.y), uint32_t(box.width),
        uint32_t(box.height), above, XCB_STACK_MODE_ABOVE};
    uint16_t mask = XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH
        | XCB_CONFIG_WINDOW_HEIGHT | XCB_CONFIG_WINDOW_STACK_MODE;
    if (above != 0)
        mask |= XCB_CONFIG_WINDOW_SIBLING;
    else
        values[4] = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, fXId, mask, values);
    if (shape == nullptr)
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, fXId, 0, 0, XCB_NONE);
    else
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
            fXId, 0, 0, uint32_t(shape->size()), shape->data());
    xcb_map_window(c, fXId);
    // Drawn once mapped: an unmapped window keeps no pixels.
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, fXId, 0, nullptr);
    X11::PutPixels(fXId, gc, 32, image.width(), image.height(), int(image.bytesPerLine()),
        image.constBits());
    xcb_free_gc(c, gc);
    fShown = true;
    return true;
}

void StandIn::Hide()
{
    if (!fShown)
        return;
    fShown = false;
    if (xcb_connection_t* c = X11::Connection())
        xcb_unmap_window(c, fXId);
}

}  // namespace BPrivate
