// The display server's shared state: the main screen's copy and its origin on the X root,
// broadcasts to every window, and the EWMH current desktop watched on the root window.
#include <server/DisplayServer.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QScreen>

#include <app/AppDefs.h>
#include <app/Message.h>
#include <server/Backdrop.h>
#include <server/Compositor.h>
#include <server/EventLoop.h>
#include <server/InputState.h>
#include <server/NativeWindow.h>
#include <server/ServerWindow.h>
#include <server/X11.h>

namespace BPrivate {

namespace {

std::mutex sScreenLock;
bool sScreenKnown = false;
BRect sScreenFrame;
// The origin, x high and y low, read without the lock: every window that pulses reads it on the
// same beat, and taking a lock each would pass its line from one processor to the next.
std::atomic<uint64> sOrigin{0};
color_space sScreenSpace = B_RGB32;

std::vector<ServerWindow*> sWindows;                 // main thread
std::map<xcb_window_t, NativeWindow*> sNativeIds;    // main thread
std::map<xcb_window_t, NativeWindow*> sUnderlayIds;  // main thread
std::map<xcb_window_t, NativeWindow*> sStandInIds;   // main thread
int32 sWorkspace = 0;                                // main thread
bool sStarted = false;

color_space SpaceForDepth(int depth)
{
    switch (depth) {
        case 8:
            return B_CMAP8;
        case 15:
            return B_RGB15;
        case 16:
            return B_RGB16;
        default:
            return B_RGB32;
    }
}

// Main thread: reads the primary monitor into the copy: its size as the frame at (0, 0), and
// its top-left on the root as the origin of the platform's coordinates. True when it changed.
bool ReadScreen(bool* originChanged = nullptr)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return false;
    QRect g = screen->geometry();
    BRect frame(0, 0, g.width() - 1, g.height() - 1);
    color_space space = SpaceForDepth(screen->depth());
    const uint64 origin = (uint64(uint32(g.x())) << 32) | uint32(g.y());
    std::lock_guard<std::mutex> guard(sScreenLock);
    const bool moved = !sScreenKnown || origin != sOrigin.load();
    bool changed = moved || frame != sScreenFrame || space != sScreenSpace;
    sScreenKnown = true;
    sScreenFrame = frame;
    sScreenSpace = space;
    sOrigin.store(origin);
    if (originChanged != nullptr)
        *originChanged = moved;
    return changed;
}

void Broadcast(const BMessage& message)
{
    for (ServerWindow* window : sWindows) {
        BMessage copy(message);
        window->Target().SendMessage(&copy);
    }
}

void ScreenMayHaveChanged()
{
    bool originChanged = false;
    if (!ReadScreen(&originChanged))
        return;
    // Frames are relative to the primary monitor, so every native window follows it.
    if (originChanged)
        for (auto& [xid, native] : sNativeIds)
            native->FollowScreenOrigin();
    BRect frame;
    color_space space;
    MainScreen(&frame, &space);
    BMessage message(B_SCREEN_CHANGED);
    message.AddRect("frame", frame);
    message.AddInt32("mode", int32(space));
    Broadcast(message);
}

int32 ReadWorkspace()
{
    uint32_t desktop = 0;
    if (X11::Root() != 0
        && X11::CardinalProperty(X11::Root(), X11::Atom("_NET_CURRENT_DESKTOP"), &desktop))
        return int32(desktop);
    return 0;
}

void WorkspaceMayHaveChanged()
{
    int32 now = ReadWorkspace();
    if (now == sWorkspace)
        return;
    int32 old = sWorkspace;
    sWorkspace = now;
    BMessage left(B_WORKSPACE_ACTIVATED);
    left.AddInt32("workspace", old);
    left.AddBool("active", false);
    Broadcast(left);
    BMessage entered(B_WORKSPACE_ACTIVATED);
    entered.AddInt32("workspace", now);
    entered.AddBool("active", true);
    Broadcast(entered);
}

// Makes `xid` the one X id of `window` in `ids` (0: none).
void Assign(std::map<xcb_window_t, NativeWindow*>& ids, NativeWindow* window, uint32 xid)
{
    for (auto it = ids.begin(); it != ids.end();)
        it = it->second == window ? ids.erase(it) : std::next(it);
    if (xid != 0)
        ids[xid] = window;
}

NativeWindow* Find(const std::map<xcb_window_t, NativeWindow*>& ids, xcb_window_t xid)
{
    auto found = ids.find(xid);
    return found != ids.end() ? found->second : nullptr;
}

// An XInput 2 enter or leave (XI_Enter, XI_Leave) as xcb hands it on: the wire layout with the
// full sequence number put in after the first 32 bytes; the button mask follows.
struct XInputCrossing {
    uint8_t responseType, extension;
    uint16_t sequence;
    uint32_t length;
    uint16_t eventType, device;
    uint32_t time;
    uint16_t source;
    uint8_t mode, detail;
    uint32_t root, event, child, fullSequence;
    int32_t rootX, rootY, eventX, eventY;  // 16.16 fixed point
    uint8_t sameScreen, focus;
    uint16_t buttonWords;
    uint32_t modifiers[4];
    uint8_t group[4];
};
static_assert(sizeof(XInputCrossing) == 76);

const uint16_t kXIEnter = 7, kXILeave = 8;

xcb_query_extension_cookie_t sXInputQuery{};
bool sXInputAsked = false;
int sXInputOpcode = -1;  // -1: not known yet; 0: no XInput

// Qt selects XInput crossings on its windows besides the core ones and may take a core enter for
// itself (see NativeWindow::HandleCrossing): those of our windows are crossings too.
void HandleXInputCrossing(const xcb_ge_generic_event_t* event)
{
    if (sXInputOpcode < 0) {
        xcb_query_extension_reply_t* reply = sXInputAsked
            ? xcb_query_extension_reply(X11::Connection(), sXInputQuery, nullptr)
            : nullptr;
        sXInputOpcode = reply != nullptr && reply->present ? reply->major_opcode : 0;
        free(reply);
    }
    if (sXInputOpcode == 0 || event->extension != sXInputOpcode
        || (event->event_type != kXIEnter && event->event_type != kXILeave))
        return;
    const auto* crossing = reinterpret_cast<const XInputCrossing*>(event);
    NativeWindow* window = Find(sNativeIds, crossing->event);
    if (window == nullptr || crossing->detail == XCB_NOTIFY_DETAIL_INFERIOR)
        return;
    // The mask's bit n is button n; as a core state, buttons 1 to 5 are bits 8 to 12.
    uint16_t state = 0;
    if (crossing->buttonWords > 0) {
        const auto* mask = reinterpret_cast<const uint32_t*>(crossing + 1);
        for (int button = 1; button <= 5; button++)
            if ((mask[0] >> button) & 1)
                state |= uint16_t(XCB_BUTTON_MASK_1 << (button - 1));
    }
    window->HandleCrossing(crossing->event, crossing->eventType == kXIEnter, crossing->time,
        crossing->rootX >> 16, crossing->rootY >> 16, ButtonsOfMask(state));
}

// Sees, among the events Qt reads, the crossings of our windows, the input of their underlays
// and the root window's property changes.
class RootWatcher : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        const uint8_t kind = event->response_type & 0x7f;
        if (kind == XCB_ENTER_NOTIFY || kind == XCB_LEAVE_NOTIFY) {
            // Enter and leave share one layout.
            auto* crossing = reinterpret_cast<xcb_enter_notify_event_t*>(event);
            NativeWindow* window = Find(sNativeIds, crossing->event);
            if (window == nullptr)
                window = Find(sUnderlayIds, crossing->event);
            if (window == nullptr)
                window = Find(sStandInIds, crossing->event);
            if (window != nullptr && crossing->detail != XCB_NOTIFY_DETAIL_INFERIOR) {
                window->HandleCrossing(crossing->event, kind == XCB_ENTER_NOTIFY, crossing->time,
                    crossing->root_x, crossing->root_y, ButtonsOfMask(crossing->state));
            }
        }
        if (kind == XCB_GE_GENERIC)
            HandleXInputCrossing(reinterpret_cast<xcb_ge_generic_event_t*>(event));
        if (kind == XCB_MOTION_NOTIFY || kind == XCB_BUTTON_PRESS || kind == XCB_BUTTON_RELEASE) {
            // Motion, press and release share one layout; the underlays are ours alone.
            auto* input = reinterpret_cast<xcb_button_press_event_t*>(event);
            NativeWindow* window = Find(sUnderlayIds, input->event);
            if (window == nullptr)
                window = Find(sStandInIds, input->event);
            if (window != nullptr) {
                window->HandleUnderlayInput(*input);
                return true;
            }
        }
        if (Compositor::HandleEvent(event)) {
            // Windows change their visuals: collect them first, as that changes their X ids.
            std::set<NativeWindow*> windows;
            for (const auto& [xid, window] : sNativeIds)
                windows.insert(window);
            for (NativeWindow* window : windows)
                window->CompositingChanged();
        }
        if (kind == XCB_EXPOSE) {
            auto* expose = reinterpret_cast<xcb_expose_event_t*>(event);
            NativeWindow* window = Find(sNativeIds, expose->window);
            if (window != nullptr && window->ExposeIsStale(event->full_sequence))
                return true;
            if (NativeWindow* standing = Find(sStandInIds, expose->window)) {
                if (expose->count == 0)
                    standing->StandInExposed();
                return true;
            }
        }
        if (kind == XCB_CONFIGURE_NOTIFY) {
            // Of our windows, or of the frames window managers hold them in (a manager's own
            // copy, sent, gives root coordinates).
            auto* notify = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            const bool sent = (event->response_type & 0x80) != 0;
            for (const auto& [xid, window] : sNativeIds)
                window->Configured(notify->window, !sent, notify->x, notify->y, notify->width,
                    notify->height, event->full_sequence);
        }
        if (kind == XCB_UNMAP_NOTIFY) {
            auto* notify = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
            for (const auto& [xid, window] : sNativeIds)
                window->FrameUnmapped(notify->window);
        }
        if (kind == XCB_MAP_NOTIFY) {
            auto* notify = reinterpret_cast<xcb_map_notify_event_t*>(event);
            for (const auto& [xid, window] : sNativeIds)
                window->FrameMapped(notify->window);
        }
        if (kind == XCB_REPARENT_NOTIFY) {
            auto* notify = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
            if (NativeWindow* window = Find(sNativeIds, notify->window))
                window->Reparented(notify->parent == X11::Root(), notify->x, notify->y);
        }
        if (kind == XCB_PROPERTY_NOTIFY) {
            auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (notify->window == X11::Root() && notify->atom == X11::Atom("_NET_CURRENT_DESKTOP"))
                WorkspaceMayHaveChanged();
            if (notify->atom == X11::Atom("_NET_FRAME_EXTENTS"))
                if (NativeWindow* window = Find(sNativeIds, notify->window))
                    window->ManagerAnswered();
            if (notify->window == X11::Root() && Backdrop::IsBackgroundProperty(notify->atom)) {
                Backdrop::Forget();
                for (const auto& [xid, window] : sNativeIds)
                    window->BackdropChanged();
            }
            // Qt reads the property again at each change, a round trip on the main thread; the
            // window manager changes it a few times as it takes each new window.
            if (notify->atom == X11::Atom("_NET_WM_STATE")
                || notify->atom == X11::Atom("WM_STATE")) {
                NativeWindow* window = Find(sNativeIds, notify->window);
                if (window != nullptr && !window->FollowsManagerState())
                    return true;
            }
        }
        return false;
    }
};

void Start()
{
    if (sStarted)
        return;
    sStarted = true;
    ReadScreen();
    auto watch = [](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, qApp, [] { ScreenMayHaveChanged(); });
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    QObject::connect(qApp, &QGuiApplication::screenAdded, qApp, [watch](QScreen* screen) {
        watch(screen);
        ScreenMayHaveChanged();
    });
    QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, qApp,
        [](QScreen*) { ScreenMayHaveChanged(); });

    if (xcb_connection_t* c = X11::Connection()) {
        // Add property changes to the root's event mask without dropping what Qt selected.
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, X11::Root()), nullptr);
        uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        if (attributes != nullptr)
            mask |= attributes->your_event_mask;
        free(attributes);
        xcb_change_window_attributes(c, X11::Root(), XCB_CW_EVENT_MASK, &mask);
        // Its answer is read at the first extension event, long after it came.
        static const char kXInput[] = "XInputExtension";
        sXInputQuery = xcb_query_extension(c, sizeof kXInput - 1, kXInput);
        sXInputAsked = true;
        static RootWatcher watcher;
        qApp->installNativeEventFilter(&watcher);
        Compositor::Watch();
        sWorkspace = ReadWorkspace();
    }
}

}  // namespace

bool MainScreen(BRect* frame, color_space* space)
{
    {
        std::lock_guard<std::mutex> guard(sScreenLock);
        if (sScreenKnown) {
            *frame = sScreenFrame;
            *space = sScreenSpace;
            return true;
        }
    }
    if (!EventLoop::IsStarted() || !EventLoop::RunAndWait([] { ReadScreen(); }))
        return false;
    std::lock_guard<std::mutex> guard(sScreenLock);
    if (!sScreenKnown)
        return false;
    *frame = sScreenFrame;
    *space = sScreenSpace;
    return true;
}

void ScreenOrigin(int32* x, int32* y)
{
    const uint64 origin = sOrigin.load();
    *x = int32(uint32(origin >> 32));
    *y = int32(uint32(origin));
}

namespace DisplayServer {

void Stop()
{
    EventLoop::AssertMainThread("DisplayServer::Stop");
    sStarted = false;
    sWorkspace = 0;
    Backdrop::Forget();
    X11::Forget();
    sXInputAsked = false;
    sXInputOpcode = -1;
    CloseQueryConnection();
    std::lock_guard<std::mutex> guard(sScreenLock);
    sScreenKnown = false;
}

void Register(ServerWindow* window)
{
    EventLoop::AssertMainThread("DisplayServer::Register");
    Start();
    sWindows.push_back(window);
}

void SetNativeId(NativeWindow* window, uint32 xid)
{
    EventLoop::AssertMainThread("DisplayServer::SetNativeId");
    Assign(sNativeIds, window, xid);
}

void RepaintUncovered(const NativeWindow* except, int32 x, int32 y, int32 width, int32 height)
{
    EventLoop::AssertMainThread("DisplayServer::RepaintUncovered");
    for (const auto& [xid, window] : sNativeIds)
        if (window != except)
            window->RepaintWhereUncovered(x, y, width, height);
}

void SetUnderlayId(NativeWindow* window, uint32 xid)
{
    EventLoop::AssertMainThread("DisplayServer::SetUnderlayId");
    Assign(sUnderlayIds, window, xid);
}

void SetStandInId(NativeWindow* window, uint32 xid)
{
    EventLoop::AssertMainThread("DisplayServer::SetStandInId");
    Assign(sStandInIds, window, xid);
}

void Unregister(ServerWindow* window)
{
    EventLoop::AssertMainThread("DisplayServer::Unregister");
    sWindows.erase(std::remove(sWindows.begin(), sWindows.end(), window), sWindows.end());
}

void Sync()
{
    // RunAndWait keeps its turn behind every earlier command, so once it has run they all have.
    EventLoop::RunAndWait([] { X11::RoundTrip(); });
}

int32 CurrentWorkspace()
{
    return sWorkspace;
}

}  // namespace DisplayServer

}  // namespace BPrivate
