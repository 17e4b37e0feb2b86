// The desktop's background behind frameless windows where no compositor runs, and frames laid
// over it by XRender on Qt's connection.
#include <server/Backdrop.h>

#include <cstdlib>

#include <server/X11.h>

namespace BPrivate {

namespace {

struct Formats {
    xcb_render_pictformat_t argb = 0;    // 32 bits, alpha in the high byte
    xcb_render_pictformat_t screen = 0;  // the root visual's
};

// Read once from the application's X server; Backdrop::Forget clears them.
bool sFormatsRead = false;
Formats sFormats;
bool sRootRead = false;
xcb_render_picture_t sRootPicture = 0;

const Formats* ReadFormats()
{
    if (sFormatsRead)
        return sFormats.argb != 0 && sFormats.screen != 0 ? &sFormats : nullptr;
    sFormatsRead = true;
    xcb_connection_t* c = X11::Connection();
    const xcb_query_extension_reply_t* render = xcb_get_extension_data(c, &xcb_render_id);
    if (render == nullptr || !render->present)
        return nullptr;
    xcb_render_query_pict_formats_reply_t* reply =
        xcb_render_query_pict_formats_reply(c, xcb_render_query_pict_formats(c), nullptr);
    if (reply == nullptr)
        return nullptr;
    for (auto it = xcb_render_query_pict_formats_formats_iterator(reply); it.rem > 0;
         xcb_render_pictforminfo_next(&it)) {
        const xcb_render_pictforminfo_t& f = *it.data;
        if (f.type == XCB_RENDER_PICT_TYPE_DIRECT && f.depth == 32 && f.direct.alpha_mask == 0xFF
            && f.direct.alpha_shift == 24 && f.direct.red_shift == 16 && f.direct.green_shift == 8
            && f.direct.blue_shift == 0)
            sFormats.argb = f.id;
    }
    const xcb_visualid_t visual = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root_visual;
    for (auto s = xcb_render_query_pict_formats_screens_iterator(reply); s.rem > 0;
         xcb_render_pictscreen_next(&s))
        for (auto d = xcb_render_pictscreen_depths_iterator(s.data); d.rem > 0;
             xcb_render_pictdepth_next(&d))
            for (auto v = xcb_render_pictdepth_visuals_iterator(d.data); v.rem > 0;
                 xcb_render_pictvisual_next(&v))
                if (v.data->visual == visual)
                    sFormats.screen = v.data->format;
    free(reply);
    return sFormats.argb != 0 && sFormats.screen != 0 ? &sFormats : nullptr;
}

// The pixmap a root property names, when it still exists at the screen's depth.
xcb_pixmap_t RootPixmap(const char* property)
{
    xcb_connection_t* c = X11::Connection();
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c,
        xcb_get_property(c, 0, X11::Root(), X11::Atom(property), XCB_ATOM_PIXMAP, 0, 1), nullptr);
    xcb_pixmap_t pixmap = 0;
    if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        pixmap = *static_cast<const xcb_pixmap_t*>(xcb_get_property_value(reply));
    free(reply);
    if (pixmap == 0)
        return 0;
    // The program that set it may have ended and taken its pixmap along.
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, pixmap), nullptr);
    const uint8_t depth = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root_depth;
    const bool usable = geometry != nullptr && geometry->depth == depth;
    free(geometry);
    return usable ? pixmap : 0;
}

// The desktop's background as the desktops that set one publish it, tiled as the root tiles it.
xcb_render_picture_t RootPicture(const Formats& formats)
{
    if (sRootRead)
        return sRootPicture;
    sRootRead = true;
    xcb_pixmap_t pixmap = RootPixmap("_XROOTPMAP_ID");
    if (pixmap == 0)
        pixmap = RootPixmap("ESETROOT_PMAP_ID");
    if (pixmap == 0)
        return 0;
    xcb_connection_t* c = X11::Connection();
    sRootPicture = xcb_generate_id(c);
    const uint32_t repeat = XCB_RENDER_REPEAT_NORMAL;
    xcb_render_create_picture(c, sRootPicture, pixmap, formats.screen, XCB_RENDER_CP_REPEAT,
        &repeat);
    return sRootPicture;
}

void SetBackground(xcb_window_t window, uint32_t pixmap)
{
    xcb_change_window_attributes(X11::Connection(), window, XCB_CW_BACK_PIXMAP, &pixmap);
}

}  // namespace

namespace Backdrop {

bool IsBackgroundProperty(xcb_atom_t atom)
{
    return atom == X11::Atom("_XROOTPMAP_ID") || atom == X11::Atom("ESETROOT_PMAP_ID");
}

bool Known(bool childOfRoot)
{
    xcb_connection_t* c = X11::Connection();
    // The frame's words go up as they are: bytes B, G, R, A.
    if (c == nullptr || xcb_get_setup(c)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    const Formats* formats = ReadFormats();
    return formats != nullptr && (childOfRoot || RootPicture(*formats) != 0);
}

void Forget()
{
    if (sRootPicture != 0)
        if (xcb_connection_t* c = X11::Connection())
            xcb_render_free_picture(c, sRootPicture);
    sRootPicture = 0;
    sRootRead = false;
}

}  // namespace Backdrop

void BackdropPainter::WindowGone()
{
    fParentRelative = 0;
}

void BackdropPainter::LeaveParentsBackground(xcb_window_t window)
{
    if (fParentRelative == window && window != 0)
        SetBackground(window, XCB_BACK_PIXMAP_NONE);
    fParentRelative = 0;
}

// The frame goes up to a pixmap of its own for each paint, freed at once: the server keeps no
// second copy of every window.
bool BackdropPainter::Paint(xcb_window_t window, bool childOfRoot, int rootX, int rootY,
    const QImage& image, bool held)
{
    xcb_connection_t* c = X11::Connection();
    if (c == nullptr || window == 0 || image.isNull())
        return false;
    if (!Backdrop::Known(childOfRoot))
        return false;
    const Formats* formats = ReadFormats();
    const xcb_render_picture_t root = RootPicture(*formats);
    const uint16_t width = uint16_t(image.width()), height = uint16_t(image.height());
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, 32, pixmap, X11::Root(), width, height);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    X11::PutPixels(pixmap, gc, 32, width, height, int(image.bytesPerLine()), image.constBits());
    const xcb_render_picture_t frame = xcb_generate_id(c);
    xcb_render_create_picture(c, frame, pixmap, formats->argb, 0, nullptr);
    const xcb_render_picture_t target = xcb_generate_id(c);
    xcb_render_create_picture(c, target, window, formats->screen, 0, nullptr);
    if (root != 0) {
        // The frame over the desktop in the pixmap, then shown in one request: no one sees
        // the background alone.
        xcb_render_composite(c, XCB_RENDER_PICT_OP_OVER_REVERSE, root, XCB_NONE, frame,
            int16_t(rootX), int16_t(rootY), 0, 0, 0, 0, width, height);
        xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, frame, XCB_NONE, target, 0, 0, 0, 0, 0, 0,
            width, height);
        LeaveParentsBackground(window);
    } else {
        // Only X can paint the root's own background (a colour or a pixmap no property names):
        // the window's background becomes the parent's, cleared and then covered with the frame
        // while the server is held.
        if (fParentRelative != window)
            SetBackground(window, XCB_BACK_PIXMAP_PARENT_RELATIVE);
        fParentRelative = window;
        if (!held)
            xcb_grab_server(c);
        xcb_clear_area(c, 0, window, 0, 0, width, height);
        xcb_render_composite(c, XCB_RENDER_PICT_OP_OVER, frame, XCB_NONE, target, 0, 0, 0, 0, 0, 0,
            width, height);
        if (!held)
            xcb_ungrab_server(c);
    }
    xcb_render_free_picture(c, target);
    xcb_render_free_picture(c, frame);
    xcb_free_gc(c, gc);
    xcb_free_pixmap(c, pixmap);
    return true;
}

}  // namespace BPrivate
