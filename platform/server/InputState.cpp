// The modifier keys and the pointer query, on a private X connection safe from any thread.
#include <server/InputState.h>

#include <atomic>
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

// The newest beat's reading, published without a lock: `version` is odd while it is written
// and changes with every reading, and those who wait for one wait on it.
struct BeatReading {
    std::atomic<uint32> version{0};
    std::atomic<bool> reading{false};
    std::atomic<bigtime_t> beat{-1};
    std::atomic<bigtime_t> at{0};
    std::atomic<uint64> answer{0};  // PointerAnswer packed by Pack
};

uint64 Pack(const PointerAnswer& answer)
{
    return (uint64(answer.known) << 48) | (uint64(answer.buttons & 0xFFFF) << 32)
        | (uint64(uint16(int16(answer.where.x))) << 16) | uint64(uint16(int16(answer.where.y)));
}

PointerAnswer Unpack(uint64 word)
{
    return {(word >> 48) != 0, BPoint(int16(uint16(word >> 16)), int16(uint16(word))),
        uint32((word >> 32) & 0xFFFF)};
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
// milliseconds (a window that pulses late asks again). The windows of a beat wake together:
// those that come while the first asks sleep until its answer is out, then read it without
// queueing for a lock.
bool BeatPointer(bigtime_t beat, BPoint* screenWhere, uint32* buttons)
{
    constexpr bigtime_t kFresh = 5000;
    static BeatReading newest;

    for (;;) {
        // Sequentially consistent throughout: the thread sanitizer does not follow fences.
        const uint32 version = newest.version.load();
        const bigtime_t readBeat = newest.beat.load();
        const bigtime_t readAt = newest.at.load();
        const PointerAnswer answer = Unpack(newest.answer.load());
        if (version % 2 != 0 || newest.version.load() != version)
            continue;  // being written: read again
        if (readBeat == beat && system_time() - readAt <= kFresh) {
            if (answer.known)
                Answer(answer, screenWhere, buttons);
            return answer.known;
        }
        if (newest.reading.exchange(true, std::memory_order_acquire)) {
            newest.version.wait(version, std::memory_order_acquire);
            continue;
        }
        const bigtime_t asked = system_time();
        const PointerAnswer fresh = AskServer();
        newest.version.fetch_add(1);
        newest.beat.store(beat);
        newest.at.store(asked);
        newest.answer.store(Pack(fresh));
        newest.version.fetch_add(1);
        newest.reading.store(false, std::memory_order_release);
        newest.version.notify_all();
        if (fresh.known)
            Answer(fresh, screenWhere, buttons);
        return fresh.known;
    }
}

// Windows of one rate share beats, so the newest claimed beat is all there is to keep; windows
// of another rate on beats of their own only make a window ask for itself (as it does when the
// first one is late).
bool ClaimBeat(bigtime_t beat)
{
    static std::atomic<bigtime_t> claimed{-1};
    bigtime_t seen = claimed.load();
    while (seen < beat) {
        if (claimed.compare_exchange_weak(seen, beat))
            return true;
    }
    return false;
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
