// The modifier keys and the pointer query, on a private X connection safe from any thread.
#include <server/InputState.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include <xcb/xcb.h>

#include <interface/InterfaceDefs.h>
#include <kernel/OS.h>
#include <server/DisplayServer.h>

namespace BPrivate {

namespace {

std::atomic<uint32> sModifiers{0};

// The pointer's own connection, opened on first use and kept until the application ends; the
// lock is held through each query, so closing never pulls it from under one.
std::mutex sQueryLock;
xcb_connection_t* sQueryConnection = nullptr;
xcb_window_t sQueryRoot = 0;

// sQueryLock held.
bool OpenQueryConnection()
{
    if (sQueryConnection != nullptr)
        return true;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem > 0; i++)
        xcb_screen_next(&it);
    if (it.rem == 0) {
        xcb_disconnect(c);
        return false;
    }
    sQueryRoot = it.data->root;
    sQueryConnection = c;
    return true;
}

}  // namespace

uint32 CurrentModifiers()
{
    return sModifiers.load(std::memory_order_relaxed);
}

void SetCurrentModifiers(uint32 modifiers)
{
    sModifiers.store(modifiers, std::memory_order_relaxed);
}

uint32 ButtonsOfMask(uint16 mask)
{
    uint32 buttons = 0;
    if (mask & XCB_BUTTON_MASK_1)
        buttons |= B_PRIMARY_MOUSE_BUTTON;
    if (mask & XCB_BUTTON_MASK_3)
        buttons |= B_SECONDARY_MOUSE_BUTTON;
    if (mask & XCB_BUTTON_MASK_2)
        buttons |= B_TERTIARY_MOUSE_BUTTON;
    return buttons;
}

uint32 ModifiersOfMask(uint16 mask)
{
    uint32 modifiers = 0;
    if (mask & XCB_MOD_MASK_SHIFT)
        modifiers |= B_SHIFT_KEY;
    if (mask & XCB_MOD_MASK_CONTROL)
        modifiers |= B_CONTROL_KEY | B_COMMAND_KEY;
    if (mask & XCB_MOD_MASK_1)
        modifiers |= B_OPTION_KEY;
    if (mask & XCB_MOD_MASK_4)
        modifiers |= B_MENU_KEY;
    return modifiers;
}

namespace {

struct PointerAnswer {
    bool known = false;
    BPoint where;
    uint32 buttons = 0;
};

PointerAnswer AskServer()
{
    PointerAnswer answer;
    std::lock_guard<std::mutex> guard(sQueryLock);
    if (!OpenQueryConnection())
        return answer;
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(sQueryConnection,
        xcb_query_pointer(sQueryConnection, sQueryRoot), nullptr);
    if (reply == nullptr)
        return answer;
    answer = {true, BPoint(reply->root_x, reply->root_y), ButtonsOfMask(reply->mask)};
    free(reply);
    return answer;
}

void Answer(const PointerAnswer& answer, BPoint* screenWhere, uint32* buttons)
{
    if (screenWhere != nullptr) {
        int32 originX = 0, originY = 0;
        ScreenOrigin(&originX, &originY);
        *screenWhere = BPoint(answer.where.x - originX, answer.where.y - originY);
    }
    if (buttons != nullptr)
        *buttons = answer.buttons;
}

}  // namespace

bool QueryPointer(BPoint* screenWhere, uint32* buttons)
{
    const PointerAnswer answer = AskServer();
    if (answer.known)
        Answer(answer, screenWhere, buttons);
    return answer.known;
}

// Every window of a rate pulses on the same beat and the pointer is one: the first window of
// a beat asks the server, the others take its answer, unless it is older than a few
// milliseconds (a window that pulses late asks again).
bool BeatPointer(bigtime_t beat, BPoint* screenWhere, uint32* buttons)
{
    constexpr bigtime_t kFresh = 5000;
    static std::mutex lock;
    static std::condition_variable read;
    static bool reading = false;
    static bigtime_t readBeat = -1;  // the beat `newest` was read for
    static bigtime_t readAt = 0;
    static PointerAnswer newest;

    std::unique_lock<std::mutex> guard(lock);
    while (readBeat != beat || system_time() - readAt > kFresh) {
        if (reading) {
            read.wait(guard);
            continue;
        }
        reading = true;
        guard.unlock();
        const bigtime_t asked = system_time();
        const PointerAnswer answer = AskServer();
        guard.lock();
        newest = answer;
        readBeat = beat;
        readAt = asked;
        reading = false;
        read.notify_all();
        break;
    }
    if (newest.known)
        Answer(newest, screenWhere, buttons);
    return newest.known;
}

void CloseQueryConnection()
{
    std::lock_guard<std::mutex> guard(sQueryLock);
    if (sQueryConnection != nullptr)
        xcb_disconnect(sQueryConnection);
    sQueryConnection = nullptr;
    sQueryRoot = 0;
}

}  // namespace BPrivate
