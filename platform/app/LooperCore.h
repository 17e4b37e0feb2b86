// What outlives a looper: its queue and lock, shared by the registry that addresses it by token.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include <app/Looper.h>
#include <support/Locker.h>

namespace looper_internal {

// Private codes the kit posts to its own loopers.
enum : uint32 {
    // Quit without asking QuitRequested (BApplication::Quit ending its windows).
    kQuitNow = B_FOUR_CHAR('_', 'q', 'u', 'n'),
    // Tells the application a window has gone, or refused its quit request.
    kWindowGone = B_FOUR_CHAR('_', 'w', 'g', 'n'),
    kQuitRefused = B_FOUR_CHAR('_', 'q', 'r', 'f'),
};

// The field that marks a B_QUIT_REQUESTED the application sent during its quit round.
constexpr const char* kQuitRoundField = "_quit_round";

struct Core {
    explicit Core(int32 looperToken) : token(looperToken) {}

    const int32 token;
    BLocker lock;

    // The looper while it exists; written under the registry's mutex, read there, by the
    // looper's own thread, or (whether it still exists) by anyone: every lock of the looper
    // asks, and all the windows that pulse lock theirs on the same beat.
    std::atomic<BLooper*> looper{nullptr};
    // Handlers added to the looper (itself first); the looper's lock guards it.
    std::vector<BHandler*> handlers;

    std::mutex queueMutex;
    std::deque<BMessage*> queue;
    bool accepting = true;
    bool stopLoop = false;
    bigtime_t wakeUpTime = B_INFINITE_TIMEOUT;
    // The looper's thread, or the main thread for a looper served by the event loop.
    std::atomic<thread_id> thread{-1};
    bool onMainThread = false;
    std::atomic<bool> running{false};
    // Set by BLooper::RegisterAsWindow.
    BWindow* window = nullptr;

    // The loop sleeps on `changes` (a futex) with queueMutex let go. A condition variable
    // would hand the mutex back marked as contended, and each wake-up would then pay a system
    // call to release it: a window that only pulses wakes twice a second for nothing else.
    std::atomic<uint32> changes{0};
    bool sleeping = false;  // the loop sleeps or is about to (queueMutex)
    // With queueMutex held, after a change the loop must see: true when the loop is to be
    // woken by Wake once the mutex is let go.
    bool Changed()
    {
        changes.fetch_add(1, std::memory_order_relaxed);
        return sleeping;
    }
    void Wake();
    // Without queueMutex: sleeps until `changes` moves from `seen`, or until the system time
    // `until` (B_INFINITE_TIMEOUT: no limit); it may return early.
    void WaitForChange(uint32 seen, bigtime_t until);

    // On the main thread: dispatches one queued message of a looper the event loop serves.
    void ServeOneOnMain();
    // Takes a handler out of its looper's hands (the looper is going).
    static void Detach(BHandler* handler);
};

// Tokens for handlers; each handler's entry names the looper core it belongs to, if any.
int32 RegisterHandler(BHandler* handler);
void UnregisterHandler(int32 token);
void SetHandlerCore(int32 handlerToken, const std::shared_ptr<Core>& core);

void RegisterLooper(const std::shared_ptr<Core>& core, BLooper* looper);
// Makes the looper unreachable: later lookups fail, its queue refuses messages, and its
// handlers leave it. Needs the looper's lock. Returns the messages still queued, for the caller
// to delete.
std::deque<BMessage*> UnregisterLooper(Core& core);

// The core of a live looper, or null.
std::shared_ptr<Core> CoreOfLooper(int32 looperToken);
// The live looper a handler belongs to, or null.
BLooper* LooperOfHandler(int32 handlerToken);
// The core of the looper a handler belongs to, or null.
std::shared_ptr<Core> CoreOfHandler(int32 handlerToken);
// The handler with this token if it still belongs to `core`, else null.
BHandler* HandlerInCore(int32 handlerToken, const Core& core);
// True when `core` still has its looper; with `handlerToken` >= 0, also when that handler is
// still in it.
bool IsAlive(const Core& core, int32 handlerToken = -1);
BLooper* LooperOfThread(thread_id thread);

// Queues a message (taking ownership). B_BAD_PORT_ID when the looper no longer accepts.
// Holds its own reference: the looper may quit and go while this runs.
status_t Enqueue(std::shared_ptr<Core> core, BMessage* message);

// The application's windows (kept outside the application object so a window's last act,
// leaving the list, never touches an application that may be gone), and the application's core.
void AddWindow(int32 looperToken, BWindow* window);
void RemoveWindow(int32 looperToken);
// The windows' looper tokens, in the order they registered: a thread that may see windows quit
// reaches them through these (BMessenger::FromTokens), never through WindowAt's pointers.
std::vector<int32> WindowTokens();
std::shared_ptr<Core> ApplicationCore();

// Locks a core's looper if it is (and stays) alive: B_BAD_PORT_ID once it has gone.
status_t LockCore(Core& core, bigtime_t timeout, int32 handlerToken = -1);

}  // namespace looper_internal
