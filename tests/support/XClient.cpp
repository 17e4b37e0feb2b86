// The test's own X connection: lookups, geometry, shapes, pixels, properties and XTest input.
#include "XClient.h"

#include <thread>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <stdexcept>

#include <xcb/randr.h>
#include <xcb/shape.h>
#include <xcb/xtest.h>

// Asks the X server about windows and drives it with fake input over one xcb connection that the
// constructor opens and the destructor closes. Lookups walk the window tree from the root and
// compare titles, and the window ids they return feed the geometry, shape, property and focus
// calls. Queries wait for their reply and turn a missing one into an empty, zero or default
// result, so a window that vanishes midway does not throw. Most calls that change something end in
// Sync, so the server has handled them on return, though a window manager may still have to react.
std::ostream& operator<<(std::ostream& out, const XBox& box)
{
    // A box at 10, 20 of size 300 by 200 prints as (10, 20, 300x200).
    return out << "(" << box.x << ", " << box.y << ", " << box.width << "x" << box.height << ")";
}

XClient::XClient()
{
    int screenNumber = 0;
    // A null name makes xcb read DISPLAY, so the variable must be set before the object is built.
    // xcb_connect does not return null on failure, which is why the error state is asked for next.
    fConnection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(fConnection))
        throw std::runtime_error("XClient: no X display");
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(fConnection));
    // Steps to the screen the display name chose: for ":1.2" screenNumber is 2 and the iterator
    // moves on twice.
    for (int i = 0; i < screenNumber; i++)
        xcb_screen_next(&it);
    // Points into the connection's setup data, which xcb owns: it is valid until the destructor
    // disconnects and must not be freed.
    fScreen = it.data;
    fRoot = fScreen->root;
}

XClient::~XClient()
{
    // Closing the connection also makes the server destroy the windows and pixmaps this client
    // created, so test windows last no longer than this object.
    xcb_disconnect(fConnection);
}

xcb_atom_t XClient::Atom(const char* name)
{
    // The 0 (only_if_exists) makes the server create a name it has not seen, so asking for an
    // unknown atom still gives a valid one.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(fConnection,
        xcb_intern_atom(fConnection, 0, uint16_t(strlen(name)), name), nullptr);
    xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // free accepts null, so a failed request needs no branch of its own here or in the other
    // queries.
    free(reply);
    return atom;
}

std::string XClient::StringProperty(xcb_window_t window, xcb_atom_t property)
{
    // The length counts 32-bit units: 256 of them are 1024 bytes, and longer text is cut there.
    // Any type is accepted, so both STRING and UTF8_STRING titles are read, without conversion.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(fConnection,
        xcb_get_property(fConnection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
        nullptr);
    std::string text;
    if (reply != nullptr)
        text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
            size_t(xcb_get_property_value_length(reply)));
    free(reply);
    return text;
}

std::string XClient::Title(xcb_window_t window)
{
    const std::string title = StringProperty(window, Atom("_NET_WM_NAME"));
    // An empty _NET_WM_NAME counts as unset, so the older property gets its chance in both cases.
    return title.empty() ? StringProperty(window, XCB_ATOM_WM_NAME) : title;
}

// Appends the descendants of the window, not the window itself, depth first: a parent comes before
// its children, and siblings come bottom to top as the server lists them. The tree can change
// during the walk; a window that is gone by the time it is queried adds no children.
void XClient::Collect(xcb_window_t window, std::vector<xcb_window_t>* out)
{
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(fConnection, xcb_query_tree(fConnection, window), nullptr);
    if (tree == nullptr)
        return;
    xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); i++) {
        out->push_back(children[i]);
        Collect(children[i], out);
    }
    free(tree);
}

xcb_window_t XClient::FindWindow(const std::string& title)
{
    std::vector<xcb_window_t> all;
    Collect(fRoot, &all);
    // Returns the first match in Collect's order, so with several windows of one title an outer or
    // lower one wins. Titles are compared exactly, with a round trip or more per window.
    for (xcb_window_t window : all)
        if (Title(window) == title)
            return window;
    return 0;
}

std::vector<xcb_window_t> XClient::FindWindows(const std::string& title)
{
    std::vector<xcb_window_t> all, found;
    Collect(fRoot, &all);
    for (xcb_window_t window : all)
        if (Title(window) == title)
            found.push_back(window);
    return found;
}

bool XClient::IsViewable(xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(fConnection,
        xcb_get_window_attributes(fConnection, window), nullptr);
    // Viewable is stricter than mapped: the ancestors must be mapped too, so a mapped client
    // inside an unmapped frame gives false.
    bool viewable = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    free(reply);
    return viewable;
}

bool XClient::IsOverrideRedirect(xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(fConnection,
        xcb_get_window_attributes(fConnection, window), nullptr);
    const bool unmanaged = reply != nullptr && reply->override_redirect != 0;
    free(reply);
    return unmanaged;
}

std::vector<xcb_window_t> XClient::Children(xcb_window_t window)
{
    std::vector<xcb_window_t> children;
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(fConnection, xcb_query_tree(fConnection, window), nullptr);
    if (tree != nullptr) {
        const xcb_window_t* first = xcb_query_tree_children(tree);
        // Copies the ids out before the reply that holds them is freed.
        children.assign(first, first + xcb_query_tree_children_length(tree));
    }
    free(tree);
    return children;
}

XBox XClient::Geometry(xcb_window_t window)
{
    XBox box;
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(fConnection, xcb_get_geometry(fConnection, window), nullptr);
    if (geometry == nullptr)
        return box;
    box.width = geometry->width;
    box.height = geometry->height;
    free(geometry);
    // The geometry reply gives a position relative to the parent, which is a frame under a
    // reparenting window manager. Translating the window's own origin to the root gives the place
    // on the screen at whatever depth it is nested. If this second request fails, the size is kept
    // and the position stays 0, 0.
    xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(fConnection,
        xcb_translate_coordinates(fConnection, window, fRoot, 0, 0), nullptr);
    if (at != nullptr) {
        box.x = at->dst_x;
        box.y = at->dst_y;
    }
    free(at);
    return box;
}

std::vector<XBox> XClient::ShapeRectangles(xcb_window_t window)
{
    std::vector<XBox> boxes;
    xcb_shape_get_rectangles_reply_t* reply = xcb_shape_get_rectangles_reply(fConnection,
        xcb_shape_get_rectangles(fConnection, window, XCB_SHAPE_SK_BOUNDING), nullptr);
    if (reply == nullptr)
        return boxes;
    xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(reply);
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); i++)
        boxes.push_back({rects[i].x, rects[i].y, rects[i].width, rects[i].height});
    free(reply);
    return boxes;
}

XBox XClient::InputBox(xcb_window_t window)
{
    const XBox box = Geometry(window);
    xcb_shape_get_rectangles_reply_t* reply = xcb_shape_get_rectangles_reply(fConnection,
        xcb_shape_get_rectangles(fConnection, window, XCB_SHAPE_SK_INPUT), nullptr);
    if (reply == nullptr)
        return box;
    const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(reply);
    const int count = xcb_shape_get_rectangles_rectangles_length(reply);
    // Starts with the bounds inside out, so the first rectangle sets them and no rectangles leave
    // right below left. For a 200x100 window at 100, 50 with rectangles 10, 5, 30x20 and 60, 40,
    // 20x10, left is 10, top 5, right 80 and bottom 50, which gives 110, 55, 70x45 on the root.
    int left = box.width, top = box.height, right = 0, bottom = 0;
    for (int i = 0; i < count; i++) {
        left = std::min<int>(left, rects[i].x);
        top = std::min<int>(top, rects[i].y);
        right = std::max<int>(right, rects[i].x + rects[i].width);
        bottom = std::max<int>(bottom, rects[i].y + rects[i].height);
    }
    free(reply);
    // An empty input shape means the window takes no pointer input: the result keeps the window's
    // position but has no size.
    if (right <= left || bottom <= top)
        return {box.x, box.y, 0, 0};
    return {box.x + left, box.y + top, right - left, bottom - top};
}

bool XClient::IsShaped(xcb_window_t window)
{
    xcb_shape_query_extents_reply_t* reply = xcb_shape_query_extents_reply(fConnection,
        xcb_shape_query_extents(fConnection, window), nullptr);
    // Looks at the bounding shape alone; a window with just an input shape counts as unshaped.
    bool shaped = reply != nullptr && reply->bounding_shaped;
    free(reply);
    return shaped;
}

int XClient::Depth(xcb_window_t window)
{
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(fConnection, xcb_get_geometry(fConnection, window), nullptr);
    // 0 stands for a failed query.
    int depth = geometry != nullptr ? geometry->depth : 0;
    free(geometry);
    return depth;
}

uint32_t XClient::PixelAt(int x, int y)
{
    // Reads from the root, so the result is what shows on the screen there, windows included. The
    // all-ones plane mask asks for every bit of the pixel.
    xcb_get_image_reply_t* image = xcb_get_image_reply(fConnection,
        xcb_get_image(fConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, fRoot, int16_t(x), int16_t(y), 1, 1,
            ~0u),
        nullptr);
    uint32_t pixel = 0;
    if (image != nullptr && xcb_get_image_data_length(image) >= 4)
        memcpy(&pixel, xcb_get_image_data(image), 4);
    free(image);
    // The top byte is padding at depth 24 and its content is undefined, so it is cleared to make
    // colours comparable. A failed read gives 0, the same value as black.
    return pixel & 0x00FFFFFF;
}

std::vector<uint32_t> XClient::Pixels(int x, int y, int width, int height)
{
    std::vector<uint32_t> pixels;
    xcb_get_image_reply_t* image = xcb_get_image_reply(fConnection,
        xcb_get_image(fConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, fRoot, int16_t(x), int16_t(y),
            uint16_t(width), uint16_t(height), ~0u),
        nullptr);
    // Requires exactly four bytes per pixel and no row padding, so the data can be copied in one
    // piece: 10x4 pixels must come as 160 bytes. An area reaching beyond the screen is refused by
    // the server and ends up as the empty result.
    if (image != nullptr && xcb_get_image_data_length(image) == width * height * 4) {
        pixels.resize(size_t(width) * size_t(height));
        memcpy(pixels.data(), xcb_get_image_data(image), pixels.size() * 4);
        for (uint32_t& pixel : pixels)
            pixel &= 0x00FFFFFF;
    }
    free(image);
    return pixels;
}

std::vector<uint32_t> XClient::SettledPixels(int x, int y, int width, int height,
    std::chrono::milliseconds quiet)
{
    std::vector<uint32_t> last = Pixels(x, y, width, height);
    auto since = std::chrono::steady_clock::now();
    // Each change restarts the quiet period, so the function returns after the last change plus
    // that time. There is no upper limit: the area must come to rest. Changes that come and go
    // between two reads, about 5 ms apart, are not noticed.
    while (std::chrono::steady_clock::now() - since < quiet) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::vector<uint32_t> now = Pixels(x, y, width, height);
        if (now != last) {
            last = std::move(now);
            since = std::chrono::steady_clock::now();
        }
    }
    return last;
}

std::vector<uint32_t> XClient::_List(xcb_window_t window, const char* property, xcb_atom_t type)
{
    std::vector<uint32_t> values;
    // Reads at most 1024 values. When the property has another type, the server sends its actual
    // format but no data, so the list comes out empty even if the format is 32.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(fConnection,
        xcb_get_property(fConnection, 0, window, Atom(property), type, 0, 1024), nullptr);
    if (reply != nullptr && reply->format == 32) {
        auto* at = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        // The length is in bytes: three atoms are 12 bytes and give 3 values.
        values.assign(at, at + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    return values;
}

std::vector<xcb_atom_t> XClient::AtomList(xcb_window_t window, const char* property)
{
    return _List(window, property, XCB_ATOM_ATOM);
}

bool XClient::HasAtom(xcb_window_t window, const char* property, const char* name)
{
    const std::vector<xcb_atom_t> atoms = AtomList(window, property);
    // A name that nobody used before is created by Atom and cannot be in the list, so the answer
    // is still false.
    return std::find(atoms.begin(), atoms.end(), Atom(name)) != atoms.end();
}

xcb_window_t XClient::PointerChild()
{
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(fConnection, xcb_query_pointer(fConnection, fRoot), nullptr);
    // This is a direct child of the root: under a reparenting window manager it is the frame, so
    // compare it with TopLevel of a client window rather than with the client itself.
    const xcb_window_t child = reply != nullptr ? reply->child : 0;
    free(reply);
    return child;
}

std::vector<xcb_window_t> XClient::ClientList()
{
    return _List(fRoot, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
}

bool XClient::Cardinal(xcb_window_t window, const char* property, uint32_t* value)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(fConnection,
        xcb_get_property(fConnection, 0, window, Atom(property), XCB_ATOM_CARDINAL, 0, 1), nullptr);
    // A missing property or one of another type carries no data, so the result is false and the
    // caller's value stays untouched.
    bool found = reply != nullptr && xcb_get_property_value_length(reply) >= 4;
    if (found)
        *value = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
    free(reply);
    return found;
}

std::vector<xcb_window_t> XClient::Stacking()
{
    std::vector<xcb_window_t> order;
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(fConnection, xcb_query_tree(fConnection, fRoot), nullptr);
    if (tree == nullptr)
        return order;
    xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    // Sends the attribute requests for the children first and collects the replies afterwards, so
    // the wait is about one round trip instead of one per window.
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    for (int i = 0; i < count; i++)
        cookies.push_back(xcb_get_window_attributes(fConnection, children[i]));
    for (int i = 0; i < count; i++) {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(fConnection, cookies[size_t(i)], nullptr);
        // A child destroyed since the tree was read has no reply and is dropped. The map state is
        // not looked at, so unmapped children stay in the list.
        if (attributes != nullptr && attributes->_class != XCB_WINDOW_CLASS_INPUT_ONLY)
            order.push_back(children[i]);
        free(attributes);
    }
    free(tree);
    return order;
}

xcb_window_t XClient::TopLevel(xcb_window_t window)
{
    // Climbs until the parent is the root: a client in a frame gives the frame, an unframed window
    // gives itself. The root's own parent is 0, so passing the root ends the loop and returns 0,
    // as does a window that no longer exists.
    while (window != 0) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(fConnection, xcb_query_tree(fConnection, window), nullptr);
        if (tree == nullptr)
            return 0;
        xcb_window_t parent = tree->parent;
        free(tree);
        if (parent == fRoot)
            return window;
        window = parent;
    }
    return 0;
}

xcb_window_t XClient::CreatePlainWindow(int x, int y, int width, int height, uint32_t color)
{
    return _CreateWindow(x, y, width, height, color, nullptr);
}

xcb_window_t XClient::CreateDesktopWindow(uint32_t color)
{
    return _CreateWindow(0, 0, fScreen->width_in_pixels, fScreen->height_in_pixels, color,
        "_NET_WM_WINDOW_TYPE_DESKTOP");
}

xcb_window_t XClient::_CreateWindow(int x, int y, int width, int height, uint32_t color,
    const char* type)
{
    xcb_window_t window = xcb_generate_id(fConnection);
    // The screen is TrueColor at depth 24: a pixel value is its colour.
    uint32_t values[] = {color};
    // Override-redirect is left unset, so a window manager may manage the window and place or size
    // it differently from what is asked here.
    xcb_create_window(fConnection, XCB_COPY_FROM_PARENT, window, fRoot, int16_t(x), int16_t(y),
        uint16_t(width), uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, fScreen->root_visual,
        XCB_CW_BACK_PIXEL, values);
    const char* title = "foreign";
    xcb_change_property(fConnection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
        XCB_ATOM_STRING, 8, uint32_t(strlen(title)), title);
    // Title and type must be set before the window is mapped, because a window manager reads them
    // when it takes the map request.
    if (type != nullptr) {
        const xcb_atom_t atom = Atom(type);
        xcb_change_property(fConnection, XCB_PROP_MODE_REPLACE, window, Atom("_NET_WM_WINDOW_TYPE"),
            XCB_ATOM_ATOM, 32, 1, &atom);
    }
    xcb_map_window(fConnection, window);
    Sync();
    return window;
}

void XClient::SetDesktopBackground(uint32_t color, bool publish)
{
    uint32_t value = color;
    if (publish) {
        const xcb_pixmap_t pixmap = xcb_generate_id(fConnection);
        xcb_create_pixmap(fConnection, fScreen->root_depth, pixmap, fRoot, fScreen->width_in_pixels,
            fScreen->height_in_pixels);
        const xcb_gcontext_t gc = xcb_generate_id(fConnection);
        xcb_create_gc(fConnection, gc, pixmap, XCB_GC_FOREGROUND, &color);
        const xcb_rectangle_t all = {0, 0, fScreen->width_in_pixels, fScreen->height_in_pixels};
        xcb_poly_fill_rectangle(fConnection, pixmap, gc, 1, &all);
        // The graphics context has done its work once the fill is queued; the pixmap must stay,
        // since the published properties name it to other clients.
        xcb_free_gc(fConnection, gc);
        xcb_change_window_attributes(fConnection, fRoot, XCB_CW_BACK_PIXMAP, &pixmap);
        for (const char* property : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"})
            xcb_change_property(fConnection, XCB_PROP_MODE_REPLACE, fRoot, Atom(property),
                XCB_ATOM_PIXMAP, 32, 1, &pixmap);
    } else {
        xcb_change_window_attributes(fConnection, fRoot, XCB_CW_BACK_PIXEL, &value);
        // Removes the published ids, so readers do not take an earlier pixmap for the current
        // background.
        for (const char* property : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"})
            xcb_delete_property(fConnection, fRoot, Atom(property));
    }
    // Changing the background attribute repaints nothing by itself. Clearing with width and height
    // 0 covers the area up to the window's far edges, here the whole root.
    xcb_clear_area(fConnection, 0, fRoot, 0, 0, 0, 0);
    Sync();
}

void XClient::SendWindowManagerRequest(xcb_window_t window, const char* type, uint32_t d0,
    uint32_t d1)
{
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = Atom(type);
    event.data.data32[0] = d0;
    event.data.data32[1] = d1;
    // The event goes to the root, with these masks, because that is where a window manager
    // listens; event.window names the window it is about. After Sync the message has been
    // delivered, but the manager may not have acted yet, so callers have to wait for the effect.
    xcb_send_event(fConnection, 0, fRoot,
        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char*>(&event));
    Sync();
}

void XClient::SendDeleteWindow(xcb_window_t window)
{
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = Atom("WM_PROTOCOLS");
    event.data.data32[0] = Atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events it selected.
    xcb_send_event(fConnection, 0, window, XCB_EVENT_MASK_NO_EVENT,
        reinterpret_cast<const char*>(&event));
    Flush();
}

void XClient::SetFocus(xcb_window_t window)
{
    // The window must be viewable, or the server rejects the request and the focus stays where it
    // was. If the window later becomes unviewable, focus falls back to following the pointer.
    xcb_set_input_focus(fConnection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    Sync();
}

xcb_window_t XClient::Focus()
{
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(fConnection, xcb_get_input_focus(fConnection), nullptr);
    // Can also be the special value for pointer-root focus (1), which is not a window id.
    xcb_window_t focus = reply != nullptr ? reply->focus : 0;
    free(reply);
    return focus;
}

void XClient::MovePointer(int x, int y)
{
    // The detail of 0 makes the motion absolute, in root coordinates.
    xcb_test_fake_input(fConnection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, fRoot, int16_t(x),
        int16_t(y), 0);
    Sync();
}

void XClient::Press(int button)
{
    // Acts where the pointer is, so MovePointer comes first. The button stays down until Release,
    // which is how a drag is made: Press, MovePointer, Release.
    xcb_test_fake_input(fConnection, XCB_BUTTON_PRESS, uint8_t(button), XCB_CURRENT_TIME, XCB_NONE,
        0, 0, 0);
    Sync();
}

void XClient::Release(int button)
{
    xcb_test_fake_input(fConnection, XCB_BUTTON_RELEASE, uint8_t(button), XCB_CURRENT_TIME,
        XCB_NONE, 0, 0, 0);
    Sync();
}

void XClient::Click(int button)
{
    Press(button);
    Release(button);
}

uint8_t XClient::KeycodeOf(uint32_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(fConnection);
    // Keycodes lie between 8 and 255, so the count is at most 248 and fits in a byte.
    uint8_t count = uint8_t(setup->max_keycode - setup->min_keycode + 1);
    xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(fConnection,
        xcb_get_keyboard_mapping(fConnection, setup->min_keycode, count), nullptr);
    uint8_t found = 0;
    if (map != nullptr) {
        xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        int per = map->keysyms_per_keycode;
        // The table holds one row of keysyms per keycode. With 7 per row and a lowest keycode of
        // 8, index 100 is in row 14 and gives keycode 22. Any column matches, including shifted
        // ones, so the key alone may type another symbol. 0 means not found, as it is no valid
        // keycode.
        for (int i = 0; i < count * per && found == 0; i++)
            if (syms[i] == keysym)
                found = uint8_t(setup->min_keycode + i / per);
        free(map);
    }
    return found;
}

void XClient::Key(uint8_t keycode)
{
    xcb_test_fake_input(fConnection, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(fConnection, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    Sync();
}

void XClient::Flush()
{
    xcb_flush(fConnection);
}

void XClient::Sync()
{
    // The server handles one client's requests in order, so the reply to this cheap query shows
    // that the earlier ones are done. Flush merely sends them.
    free(xcb_get_input_focus_reply(fConnection, xcb_get_input_focus(fConnection), nullptr));
}

XBox XClient::PrimaryMonitor()
{
    // The whole screen is the answer unless a monitor marked primary replaces it below.
    XBox box{0, 0, fScreen->width_in_pixels, fScreen->height_in_pixels};
    xcb_randr_get_monitors_reply_t* reply = xcb_randr_get_monitors_reply(fConnection,
        xcb_randr_get_monitors(fConnection, fRoot, 1), nullptr);
    if (reply == nullptr)
        return box;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply); it.rem > 0;
         xcb_randr_monitor_info_next(&it)) {
        if (it.data->primary)
            box = XBox{it.data->x, it.data->y, it.data->width, it.data->height};
    }
    free(reply);
    return box;
}
