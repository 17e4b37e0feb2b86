// BLooper: the message loop on its own thread, the queue, dispatch by token, quitting.
#include <app/Looper.h>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include <app/LooperCore.h>
#include <app/Message.h>
#include <app/MessagePrivate.h>
#include <app/Messenger.h>
#include <server/EventLoop.h>

using namespace looper_internal;
using message_internal::kPreferredHandler;

// The base class comes first because the core is built around the token it registers. The looper
// is also its own first handler, and fLooper pointing at itself is what makes ~BHandler() skip
// RemoveHandler() for it.
BLooper::BLooper(const char* name, int32 priority, int32 portCapacity)
    : BHandler(name), fPriority(priority)
{
    fCore = std::make_shared<Core>(Token());
    fLooper = this;
    fCore->handlers.push_back(this);
    RegisterLooper(fCore, this);
    SetHandlerCore(Token(), fCore);
    // Held until Run(): the constructing thread can finish setting the looper up.
    fCore->lock.Lock();
}

BLooper::~BLooper()
{
    for (BMessage* message : UnregisterLooper(*fCore))
        delete message;
    // Normally null, since DispatchOne() clears it after each dispatch; deleting null does
    // nothing.
    delete fCurrentMessage;
    fCurrentMessage = nullptr;
    if (fCore->window != nullptr) {
        // The window leaves the list before the application hears of it: QuitIfDone() ends the
        // event loop only when CountWindows() is 0, so the reverse order could leave the last
        // window still counted.
        RemoveWindow(Token());
        if (auto app = ApplicationCore())
            Enqueue(app, new BMessage(kWindowGone));
    }
    // Threads waiting in Lock() wake up, find the looper gone and fail.
    while (fCore->lock.IsLocked())
        fCore->lock.Unlock();
}

status_t BLooper::PostMessage(uint32 command)
{
    BMessage message(command);
    return PostMessage(&message, nullptr, nullptr);
}

status_t BLooper::PostMessage(BMessage* message)
{
    return PostMessage(message, nullptr, nullptr);
}

status_t BLooper::PostMessage(uint32 command, BHandler* handler, BHandler* replyTo)
{
    BMessage message(command);
    return PostMessage(&message, handler, replyTo);
}

// Queues a copy, so the caller keeps its message and may build it on the stack, as the command
// overloads do. Without a handler the target is kPreferredHandler, which is resolved at dispatch:
// a later change of preferred handler affects messages already queued.
status_t BLooper::PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo)
{
    if (message == nullptr)
        return B_BAD_VALUE;
    int32 target = kPreferredHandler;
    if (handler != nullptr) {
        // Asks the registry which core the handler belongs to, so a handler that is in no looper
        // or in another one is refused before anything is copied.
        if (CoreOfHandler(handler->Token()) != fCore)
            return B_MISMATCHED_VALUES;
        target = handler->Token();
    }
    BMessenger replyMessenger;
    if (replyTo != nullptr)
        replyMessenger = BMessenger(replyTo);
    BMessage* copy = new BMessage(*message);
    BMessage::Data& data = BMessage::Private::Of(copy);
    data.target = target;
    data.replyLooper = replyMessenger.LooperToken();
    data.replyHandler = replyMessenger.HandlerToken();
    return Enqueue(fCore, copy);
}

void BLooper::DispatchMessage(BMessage* message, BHandler* handler)
{
    if (message->what == B_QUIT_REQUESTED && handler == this) {
        bool agreed = QuitRequested();
        // The reply goes out before Quit(), while the looper is still registered and the message
        // still belongs to this dispatch.
        if (message->IsSourceWaiting()) {
            BMessage reply(B_REPLY);
            reply.AddBool("result", agreed);
            message->SendReply(&reply);
        }
        if (agreed)
            Quit();
        return;
    }
    handler->MessageReceived(message);
}

void BLooper::MessageReceived(BMessage* message)
{
    BHandler::MessageReceived(message);
}

BMessage* BLooper::CurrentMessage() const
{
    return fCurrentMessage;
}

// Hands ownership to the caller. Clearing the field is what stops DispatchOne() from deleting the
// message after the handler returns.
BMessage* BLooper::DetachCurrentMessage()
{
    BMessage* message = fCurrentMessage;
    fCurrentMessage = nullptr;
    return message;
}

bool BLooper::IsMessageWaiting() const
{
    std::lock_guard<std::mutex> lock(fCore->queueMutex);
    return !fCore->queue.empty();
}

void BLooper::AddHandler(BHandler* handler)
{
    // A handler that already has a looper is silently ignored, so moving one means calling
    // RemoveHandler() on its old looper first.
    if (handler == nullptr || handler->fLooper != nullptr)
        return;
    handler->fLooper = this;
    // Messages the handler does not take fall through to the looper.
    handler->SetNextHandler(this);
    fCore->handlers.push_back(handler);
    SetHandlerCore(handler->Token(), fCore);
}

bool BLooper::RemoveHandler(BHandler* handler)
{
    if (handler == nullptr || handler == this || handler->fLooper != this)
        return false;
    auto& handlers = fCore->handlers;
    handlers.erase(std::remove(handlers.begin(), handlers.end(), handler), handlers.end());
    // From here LockLooper() on the handler fails, and queued messages addressed to its token find
    // no handler at dispatch and are dropped.
    SetHandlerCore(handler->Token(), nullptr);
    handler->fLooper = nullptr;
    handler->fNextHandler = nullptr;
    if (fPreferred == handler)
        fPreferred = nullptr;
    return true;
}

int32 BLooper::CountHandlers() const
{
    return int32(fCore->handlers.size());
}

BHandler* BLooper::HandlerAt(int32 index) const
{
    if (index < 0 || index >= CountHandlers())
        return nullptr;
    return fCore->handlers[size_t(index)];
}

int32 BLooper::IndexOf(BHandler* handler) const
{
    auto& handlers = fCore->handlers;
    auto it = std::find(handlers.begin(), handlers.end(), handler);
    return it == handlers.end() ? -1 : int32(it - handlers.begin());
}

BHandler* BLooper::PreferredHandler() const
{
    return fPreferred;
}

void BLooper::SetPreferredHandler(BHandler* handler)
{
    // A handler of another looper is treated like null: it clears the current preference rather
    // than keeping it.
    fPreferred = handler != nullptr && handler->fLooper == this ? handler : nullptr;
}

thread_id BLooper::Run()
{
    if (fCore->running)
        return B_ALREADY_RUNNING;
    thread_id thread =
        spawn_thread(LoopEntry, Name() != nullptr ? Name() : "looper", fPriority, this);
    if (thread < 0)
        return thread;
    // Both fields are set before the thread is resumed, because it may call Quit() straight away,
    // and Quit() compares the caller with fCore->thread and tests running. If the resume fails
    // they are put back, so that Run() can be tried again.
    fCore->thread = thread;
    fCore->running = true;
    status_t status = resume_thread(thread);
    if (status != B_OK) {
        fCore->running = false;
        fCore->thread = -1;
        kill_thread(thread);
        return status;
    }
    // Release the constructor's hold.
    if (fCore->lock.IsLocked())
        Unlock();
    // Returns the local copy: once the lock is free the new thread may quit and delete this
    // looper, so no member may be read here.
    return thread;
}

// Takes one of three paths. A looper that never ran is deleted at once; on its own thread it is
// only unregistered, and Loop() deletes it later; from another thread a kQuitNow message is
// queued. Callers must not use the looper after the first or last path.
void BLooper::Quit()
{
    const thread_id me = find_thread(nullptr);
    if (!fCore->running) {
        // Never ran: nothing else can be inside it.
        delete this;
        return;
    }
    if (me == fCore->thread) {
        // Unreachable from now on; the loop deletes the looper as soon as the current
        // dispatch returns.
        for (BMessage* message : UnregisterLooper(*fCore))
            delete message;
        return;
    }
    // From another thread: queue the quit behind what is already waiting, let go of the lock
    // (the caller holds it), and wait for the thread to end, except on the main thread, which
    // never waits for a window.
    const thread_id thread = fCore->thread;
    // Keeps the core alive, since the looper may delete itself as soon as its lock is released
    // below.
    std::shared_ptr<Core> core = fCore;
    Enqueue(core, new BMessage(kQuitNow));
    // Nested holds all have to go: with a count of 2, a single unlock would leave the looper's
    // thread blocked and the wait below would never end.
    while (core->lock.IsLocked())
        core->lock.Unlock();
    if (!EventLoop::IsMainThread())
        wait_for_thread(thread, nullptr);
}

bool BLooper::QuitRequested()
{
    return true;
}

bool BLooper::Lock()
{
    return LockCore(*fCore, B_INFINITE_TIMEOUT) == B_OK;
}

void BLooper::Unlock()
{
    // The hook runs only as the owner gives up its outermost hold, and while the lock is still
    // held. Unlocking from a count of 2 skips it; from 1 it runs.
    if (fCore->lock.CountLocks() == 1 && fCore->lock.LockingThread() == find_thread(nullptr))
        LockReleasing();
    fCore->lock.Unlock();
}

void BLooper::LockReleasing() {}

bool BLooper::IsLocked() const
{
    return fCore->lock.IsLocked();
}

status_t BLooper::LockWithTimeout(bigtime_t timeout)
{
    return LockCore(*fCore, timeout);
}

thread_id BLooper::LockingThread() const
{
    return fCore->lock.LockingThread();
}

int32 BLooper::CountLocks() const
{
    return fCore->lock.CountLocks();
}

int32 BLooper::CountLockRequests() const
{
    return fCore->lock.CountLockRequests();
}

thread_id BLooper::Thread() const
{
    return fCore->thread;
}

team_id BLooper::Team() const
{
    return getpid();
}

BLooper* BLooper::LooperForThread(thread_id thread)
{
    return LooperOfThread(thread);
}

// Sets a single wake-up, which Loop() clears when it fires; B_INFINITE_TIMEOUT means none. The
// time changes under queueMutex so that the loop cannot miss it between its check and its sleep,
// and the wake is issued after the mutex is released.
void BLooper::SetWakeUpTime(bigtime_t when)
{
    bool wake;
    {
        std::lock_guard<std::mutex> lock(fCore->queueMutex);
        fCore->wakeUpTime = when;
        wake = fCore->Changed();
    }
    if (wake)
        fCore->Wake();
}

void BLooper::WakeUpTimeReached() {}

void Core::Wake()
{
    syscall(SYS_futex, &changes, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// Sleeps only while changes still equals seen, so a change made after the caller released the
// mutex makes the wait return at once. It can also return early for other reasons, so the caller
// must check its conditions again.
void Core::WaitForChange(uint32 seen, bigtime_t until)
{
    // Beyond ~146 years the clock's nanoseconds would overflow: that is "forever".
    if (until == B_INFINITE_TIMEOUT || until >= B_INFINITE_TIMEOUT / 2000) {
        syscall(SYS_futex, &changes, FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
        return;
    }
    // An absolute time on the monotonic clock, system_time()'s.
    const timespec at{time_t(until / 1000000), long(until % 1000000 * 1000)};
    // The bitset form is used because it takes an absolute deadline, while plain FUTEX_WAIT takes
    // a relative one.
    syscall(SYS_futex, &changes, FUTEX_WAIT_BITSET_PRIVATE, seen, &at, nullptr,
        FUTEX_BITSET_MATCH_ANY);
}

void BLooper::RegisterAsWindow(BWindow* window)
{
    // The first window registered stays; a second call would otherwise list the same token twice.
    if (window == nullptr || fCore->window != nullptr)
        return;
    fCore->window = window;
    AddWindow(Token(), window);
}

void BLooper::AttachToMainThread()
{
    fCore->onMainThread = true;
    fCore->thread = find_thread(nullptr);
}

// Takes one message off the queue and owns it until it is deleted or detached. The queue mutex is
// released before the looper lock is taken, so posting does not have to wait for a handler that is
// running.
void BLooper::DispatchOne()
{
    BMessage* message;
    {
        std::lock_guard<std::mutex> lock(fCore->queueMutex);
        if (fCore->queue.empty())
            return;
        message = fCore->queue.front();
        fCore->queue.pop_front();
    }
    if (!Lock()) {
        delete message;
        return;
    }
    BMessage::Data& data = BMessage::Private::Of(message);
    data.delivered = true;

    if (message->what == kQuitNow) {
        delete message;
        // On the looper's own thread BLooper::Quit() only unregisters, so the object still exists
        // for the Unlock() that follows.
        Quit();
        Unlock();
        return;
    }
    BHandler* handler;
    if (data.target == kPreferredHandler)
        handler = fPreferred != nullptr ? fPreferred : this;
    else
        handler = HandlerInCore(data.target, *fCore);
    if (handler == nullptr) {
        // Its handler was removed or deleted since it was sent.
        delete message;
        Unlock();
        return;
    }

    // Worked out before dispatch, because the handler may detach the message and delete it.
    const bool quitRound = message->what == B_QUIT_REQUESTED && handler == this
        && message->HasBool(kQuitRoundField);
    fCurrentMessage = message;
    DispatchMessage(message, handler);
    // Goes through the field and not the local pointer, so a message taken by
    // DetachCurrentMessage() is left to its new owner.
    delete fCurrentMessage;
    fCurrentMessage = nullptr;

    if (quitRound) {
        std::lock_guard<std::mutex> lock(fCore->queueMutex);
        // Still looping after a quit round's request means this looper did not agree. The
        // application is told, and clears quitRound, so that closing the last window later does
        // not end the program on the strength of an abandoned round.
        if (!fCore->stopLoop) {
            if (auto app = ApplicationCore())
                Enqueue(app, new BMessage(kQuitRefused));
        }
    }
    Unlock();
}

int32 BLooper::LoopEntry(void* looper)
{
    static_cast<BLooper*>(looper)->Loop();
    return B_OK;
}

// Alternates between sleeping and handling one thing at a time, either a message or a due wake-up.
// The local shared pointer keeps the mutex and the lock valid even while the looper itself is
// being deleted.
void BLooper::Loop()
{
    std::shared_ptr<Core> core = fCore;
    for (;;) {
        bool wakeUp = false;
        {
            std::unique_lock<std::mutex> lock(core->queueMutex);
            for (;;) {
                core->sleeping = false;
                // Waiting messages come before the wake-up time, so a wake-up that falls due
                // during a busy spell is served once the queue is empty.
                if (core->stopLoop || !core->queue.empty())
                    break;
                const bigtime_t when = core->wakeUpTime;
                if (when != B_INFINITE_TIMEOUT && system_time() >= when) {
                    // Cleared before the hook runs, so WakeUpTimeReached() can set the next time
                    // itself without it being overwritten.
                    core->wakeUpTime = B_INFINITE_TIMEOUT;
                    wakeUp = true;
                    break;
                }
                // Read under the mutex, before it is released: any change from then on makes the
                // value differ and keeps WaitForChange() from sleeping through it.
                const uint32 seen = core->changes.load(std::memory_order_relaxed);
                core->sleeping = true;
                lock.unlock();
                core->WaitForChange(seen, when);
                lock.lock();
            }
            if (core->stopLoop)
                break;
        }
        if (wakeUp) {
            // Runs without queueMutex, so the hook may post messages or set a new wake-up time
            // without blocking on itself.
            if (Lock()) {
                WakeUpTimeReached();
                Unlock();
            }
        } else {
            DispatchOne();
        }
    }
    // Quit() asked for it: the looper goes with the lock held, so no one is inside it.
    core->lock.Lock();
    // The destructor unlocks until the count reaches zero, which releases the hold taken just
    // above.
    delete this;
}
