// The compositing manager's selection, watched through XFixes on Qt's connection.
#include <server/Compositor.h>

#include <cstdlib>

#include <xcb/xfixes.h>

#include <server/X11.h>

namespace BPrivate::Compositor {

namespace {

bool sWatching = false;
bool sRunning = false;
uint8_t sFirstEvent = 0;

xcb_atom_t Selection()
{
    // Qt uses the default screen of $DISPLAY, which X11::Root() is: screen 0.
    return X11::Atom("_NET_WM_CM_S0");
}

bool ReadOwner()
{
    xcb_connection_t* c = X11::Connection();
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, Selection()), nullptr);
    const bool owned = reply != nullptr && reply->owner != XCB_NONE;
    free(reply);
    return owned;
}

}  // namespace

void Watch()
{
    xcb_connection_t* c = X11::Connection();
    if (c == nullptr)
        return;
    sWatching = true;
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (xfixes != nullptr && xfixes->present) {
        sFirstEvent = xfixes->first_event;
        // XFixes wants its version told before anything else; Qt has done so on this
        // connection already, and telling it again is harmless.
        free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
        xcb_xfixes_select_selection_input(c, X11::Root(), Selection(),
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    }
    sRunning = ReadOwner();
}

bool Running()
{
    return sRunning;
}

bool HandleEvent(const xcb_generic_event_t* event)
{
    if (!sWatching || sFirstEvent == 0
        || (event->response_type & 0x7f) != sFirstEvent + XCB_XFIXES_SELECTION_NOTIFY)
        return false;
    auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
    if (notify->selection != Selection())
        return false;
    const bool running = notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER
        && notify->owner != XCB_NONE;
    if (running == sRunning)
        return false;
    sRunning = running;
    return true;
}

}  // namespace BPrivate::Compositor
