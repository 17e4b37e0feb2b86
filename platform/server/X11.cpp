// X11 helpers on Qt's connection: atoms, properties and EWMH client messages.
#include <server/X11.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include <QGuiApplication>
#include <QScreen>

#include <server/EventLoop.h>

namespace BPrivate::X11 {

namespace {

// Read once from the application's X server (main thread); Forget clears them.
xcb_window_t sRoot = 0;
std::map<std::string, xcb_atom_t> sAtoms;
int sXWayland = -1;  // not read yet

}  // namespace

// Most helpers below begin here, so they inherit the main-thread check and treat a null result as
// nothing to do. It is null both without a QGuiApplication and on a Qt platform other than X11.
xcb_connection_t* Connection()
{
    EventLoop::AssertMainThread("X11::Connection");
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    return x11 != nullptr ? x11->connection() : static_cast<xcb_connection_t*>(nullptr);
}

void Forget()
{
    EventLoop::AssertMainThread("X11::Forget");
    // Window and atom numbers mean something only to the server that gave them out, so none may
    // outlive the connection they were read on.
    sRoot = 0;
    sAtoms.clear();
    sXWayland = -1;
}

xcb_window_t Root()
{
    xcb_connection_t* c = Connection();
    if (c == nullptr)
        return 0;
    // Qt opens the default screen of $DISPLAY; so does this.
    if (sRoot == 0) {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        if (it.rem > 0)
            sRoot = it.data->root;
    }
    // Still 0 if the setup listed no screen; the next call then looks again.
    return sRoot;
}

xcb_atom_t Atom(const char* name)
{
    // A hit is answered from the map without a round trip to the server, and without reaching the
    // thread check in Connection.
    auto found = sAtoms.find(name);
    if (found != sAtoms.end())
        return found->second;
    xcb_connection_t* c = Connection();
    if (c == nullptr)
        return XCB_ATOM_NONE;
    // The 0 is only_if_exists: the server creates a name it does not know yet. X takes a counted
    // string, so the length leaves out the terminator.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c,
        xcb_intern_atom(c, 0, uint16_t(std::string(name).size()), name), nullptr);
    xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    // A failed request is not remembered, so a later call asks again.
    if (atom != XCB_ATOM_NONE)
        sAtoms.emplace(name, atom);
    return atom;
}

std::vector<xcb_atom_t> AtomListProperty(xcb_window_t window, xcb_atom_t property)
{
    std::vector<xcb_atom_t> atoms;
    xcb_connection_t* c = Connection();
    if (c == nullptr)
        return atoms;
    // The length is in 32-bit units: at most 1024 atoms are read, and a longer list is cut there.
    // An absent property comes back with format 0 and gives an empty list.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c,
        xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 1024), nullptr);
    if (reply != nullptr && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The reply's length is in bytes: 12 bytes make 3 atoms.
        atoms.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    return atoms;
}

void SetAtomListProperty(xcb_window_t window, xcb_atom_t property,
    const std::vector<xcb_atom_t>& atoms)
{
    xcb_connection_t* c = Connection();
    if (c == nullptr)
        return;
    // An empty list removes the property instead of leaving one of length zero; AtomListProperty
    // reads both as empty.
    if (atoms.empty())
        xcb_delete_property(c, window, property);
    else
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_ATOM, 32,
            uint32_t(atoms.size()), atoms.data());
}

void SetCardinalProperty(xcb_window_t window, xcb_atom_t property, uint32_t value)
{
    if (xcb_connection_t* c = Connection())
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_CARDINAL, 32, 1,
            &value);
}

// Writes `*value` only when it returns true, so a caller's preset default survives an absent
// property.
bool CardinalProperty(xcb_window_t window, xcb_atom_t property, uint32_t* value)
{
    xcb_connection_t* c = Connection();
    if (c == nullptr)
        return false;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c,
        xcb_get_property(c, 0, window, property, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    // The type needs no test of its own: for a property of another type than the one asked for, X
    // returns no value bytes, and the length check fails.
    bool found = reply != nullptr && reply->format == 32
        && xcb_get_property_value_length(reply) >= 4;
    if (found)
        *value = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
    free(reply);
    return found;
}

void SendRootMessage(xcb_window_t window, xcb_atom_t type, uint32_t d0, uint32_t d1, uint32_t d2,
    uint32_t d3)
{
    xcb_connection_t* c = Connection();
    if (c == nullptr)
        return;
    // Zeroed first, so the fifth data word, which callers cannot set, goes out as 0.
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    event.data.data32[0] = d0;
    event.data.data32[1] = d1;
    event.data.data32[2] = d2;
    event.data.data32[3] = d3;
    // Sent to the root with the substructure masks, because that is where a window manager
    // listens; `event.window` only names the window the request is about.
    xcb_send_event(c, 0, Root(),
        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char*>(&event));
}

xcb_window_t TopLevel(xcb_window_t window)
{
    xcb_connection_t* c = Connection();
    if (c == nullptr)
        return 0;
    // Climbs one parent per round trip: for a client inside a frame, the first reply names the
    // frame, the second the root, and the frame is returned. The root itself has no parent, so
    // asking about it ends the loop with 0, as does a window destroyed on the way.
    while (window != 0) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        if (tree == nullptr)
            return 0;
        const xcb_window_t parent = tree->parent;
        free(tree);
        if (parent == Root())
            return window;
        window = parent;
    }
    return 0;
}

bool PointerIsIn(xcb_window_t window)
{
    xcb_connection_t* c = Connection();
    if (c == nullptr)
        return false;
    xcb_query_pointer_reply_t* pointer =
        xcb_query_pointer_reply(c, xcb_query_pointer(c, Root()), nullptr);
    if (pointer == nullptr)
        return false;
    const xcb_window_t top = pointer->child;
    free(pointer);
    // `child` is 0 when the pointer is over the bare root. Testing that first keeps it from
    // matching the 0 that TopLevel returns on failure.
    return top != 0 && TopLevel(window) == top;
}

// The request carries a width but no stride, so rows must lie packed, `stride` being width * 4. A
// height of zero or less sends nothing.
void PutPixels(xcb_drawable_t drawable, xcb_gcontext_t gc, uint8_t depth, int width, int height,
    int stride, const uint8_t* bits)
{
    xcb_connection_t* c = Connection();
    if (c == nullptr || width <= 0 || stride <= 0)
        return;
    // The limit is counted in 4-byte units, and 64 bytes are kept back for the request's header.
    // With a limit of 65535 units, 262076 bytes remain; at a stride of 4000 that is 65 rows, so a
    // picture of 100 rows goes out as 65 and then 35.
    const uint32_t room = xcb_get_maximum_request_length(c) * 4 - 64;
    // At least one row, since a step of 0 would keep the loop below from ever ending.
    const int rows = std::max(1, int(room / uint32_t(stride)));
    for (int top = 0; top < height; top += rows) {
        const int count = std::min(rows, height - top);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc, uint16_t(width), uint16_t(count),
            0, int16_t(top), 0, depth, uint32_t(stride * count),
            bits + size_t(top) * size_t(stride));
    }
}

bool IsXWayland()
{
    xcb_connection_t* c = Connection();
    if (c == nullptr)
        return false;
    // A negative answer is kept too, until Forget. Without a connection nothing is stored, so the
    // question stays open.
    if (sXWayland < 0) {
        const char name[] = "XWAYLAND";
        xcb_query_extension_reply_t* reply = xcb_query_extension_reply(c,
            xcb_query_extension(c, uint16_t(sizeof(name) - 1), name), nullptr);
        bool found = reply != nullptr && reply->present;
        free(reply);
        // The same text serves as extension name and as prefix of the output names, so an output
        // called XWAYLAND0 is enough.
        for (const QScreen* screen : QGuiApplication::screens())
            found = found || screen->name().startsWith(QLatin1String(name));
        sXWayland = found ? 1 : 0;
    }
    return sXWayland == 1;
}

void RoundTrip()
{
    xcb_connection_t* c = Connection();
    if (c == nullptr)
        return;
    // X handles a connection's requests in order, so the reply to this cheap one proves that the
    // earlier ones are done. Its content does not matter.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

}  // namespace BPrivate::X11
