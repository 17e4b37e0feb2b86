// The dock's windows without the dock: the bar and one window per icon for N icons, made with
// the hints the dock's windows carry (dock-typed, always on top, on every desktop, shaped, each
// with an input-only window below it), every property set before the map, all mapped at once.
// Then it only waits to be ended. bench/dock_compare.py --bare times the window manager on them.
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

void SetProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
    uint8_t format, const std::vector<uint32_t>& values)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, type, format,
        uint32_t(values.size()), values.data());
}

}  // namespace

int main(int argc, char** argv)
{
    const int icons = argc > 1 ? atoi(argv[1]) : 0;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "bare_windows: no X display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // Every atom asked at once, before the windows: their answers come in one round trip.
    const char* names[] = {"_NET_WM_PID", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK",
        "_NET_WM_STATE", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY",
        "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_DESKTOP"};
    std::vector<xcb_atom_t> atoms;
    for (const char* name : names)
        atoms.push_back(Atom(c, name));
    const xcb_atom_t pid = atoms[0], type = atoms[1], dock = atoms[2], state = atoms[3],
                     desktop = atoms[8];

    const int width = screen->width_in_pixels, height = screen->height_in_pixels;
    const int size = std::clamp((width - 90) / std::max(icons, 1), 1, 100);
    struct Box {
        int x, y, width, height;
    };
    std::vector<Box> boxes = {{0, height - 151, 71, 151}};
    for (int i = 0; i < icons; i++)
        boxes.push_back({90 + i * size, height - 92, size + 1, size + 1});

    const std::string name = "Vuvez";
    const char kClass[] = "vovureru\0vovureru";
    for (const Box& box : boxes) {
        const xcb_window_t window = xcb_generate_id(c);
        const uint32_t values[] = {
            screen->white_pixel, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(box.x),
            int16_t(box.y), uint16_t(box.width), uint16_t(box.height), 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
            XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
            uint32_t(name.size()), name.data());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
            sizeof kClass, kClass);
        // WM_NORMAL_HINTS: the place and size the user asked for (USPosition, USSize).
        std::vector<uint32_t> hints(18, 0);
        hints[0] = 1 | 2;
        hints[1] = uint32_t(box.x);
        hints[2] = uint32_t(box.y);
        hints[3] = uint32_t(box.width);
        hints[4] = uint32_t(box.height);
        SetProperty(c, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, hints);
        // WM_HINTS: input hint set, no keyboard input.
        SetProperty(c, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
            {1, 0, 0, 0, 0, 0, 0, 0, 0});
        SetProperty(c, window, pid, XCB_ATOM_CARDINAL, 32, {uint32_t(getpid())});
        SetProperty(c, window, type, XCB_ATOM_ATOM, 32, {dock});
        SetProperty(c, window, state, XCB_ATOM_ATOM, 32, {atoms[4], atoms[5], atoms[6], atoms[7]});
        SetProperty(c, window, desktop, XCB_ATOM_CARDINAL, 32, {0xFFFFFFFFu});
        const xcb_rectangle_t shape = {
            1, 1, uint16_t(std::max(box.width - 2, 1)), uint16_t(std::max(box.height - 2, 1))};
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
            window, 0, 0, 1, &shape);
        const xcb_window_t under = xcb_generate_id(c);
        const uint32_t overrideRedirect = 1;
        xcb_create_window(c, 0, under, screen->root, int16_t(box.x), int16_t(box.y),
            uint16_t(box.width), uint16_t(box.height), 0, XCB_WINDOW_CLASS_INPUT_ONLY,
            XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
        xcb_map_window(c, under);
        xcb_map_window(c, window);
    }
    xcb_flush(c);
    while (xcb_generic_event_t* event = xcb_wait_for_event(c))
        free(event);
    xcb_disconnect(c);
    return 0;
}
