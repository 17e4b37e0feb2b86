// BLooper: a handler with its own thread, message queue and recursive lock.
#pragma once

#include <memory>

#include <app/Handler.h>
#include <kernel/OS.h>

class BMessage;
class BMessenger;
class BWindow;

#define B_LOOPER_PORT_DEFAULT_CAPACITY 200

namespace looper_internal {
struct Core;
}

class BLooper : public BHandler {
public:
    // The constructing thread holds the looper's lock until Run() (so an object can be set up
    // before its thread starts). The queue has no fixed capacity: posting never blocks, and
    // portCapacity is accepted for compatibility only.
    BLooper(const char* name = NULL, int32 priority = B_NORMAL_PRIORITY,
        int32 portCapacity = B_LOOPER_PORT_DEFAULT_CAPACITY);
    // Only Quit() deletes a running looper.
    virtual ~BLooper();

    // Queue a message for the handler (NULL: the preferred handler, else the looper itself).
    // The message is copied. B_BAD_PORT_ID once the looper has quit, B_MISMATCHED_VALUES when the
    // handler belongs to another looper.
    status_t PostMessage(uint32 command);
    status_t PostMessage(BMessage* message);
    status_t PostMessage(uint32 command, BHandler* handler, BHandler* replyTo = NULL);
    status_t PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo = NULL);

    // Called on the looper's thread, with the looper locked, for each message; the handler has
    // been resolved from its token just before (a removed or deleted handler is never passed).
    // The default handles B_QUIT_REQUESTED for the looper itself and passes everything else to
    // the handler's MessageReceived.
    virtual void DispatchMessage(BMessage* message, BHandler* handler);
    virtual void MessageReceived(BMessage* message) override;

    // The message being dispatched (NULL outside dispatch); the looper deletes it afterwards
    // unless it was detached.
    BMessage* CurrentMessage() const;
    BMessage* DetachCurrentMessage();
    bool IsMessageWaiting() const;

    // Adding and removing handlers needs the looper locked.
    void AddHandler(BHandler* handler);
    bool RemoveHandler(BHandler* handler);
    int32 CountHandlers() const;
    BHandler* HandlerAt(int32 index) const;
    int32 IndexOf(BHandler* handler) const;
    BHandler* PreferredHandler() const;
    void SetPreferredHandler(BHandler* handler);

    // Starts the looper's thread and releases the constructor's lock. B_ALREADY_RUNNING (as a
    // thread_id) when called twice.
    virtual thread_id Run();
    // Ends the looper and deletes it. Needs the lock. On the looper's thread the looper becomes
    // unreachable at once and is deleted when the current dispatch returns; from another thread
    // it queues the quit behind the messages already waiting, releases this thread's hold on
    // the lock and waits for the thread to end (the main thread does not wait: it never blocks
    // on a window). A looper that never ran is deleted at once by the caller.
    virtual void Quit();
    virtual bool QuitRequested();

    bool Lock();
    void Unlock();
    bool IsLocked() const;
    status_t LockWithTimeout(bigtime_t timeout);
    thread_id LockingThread() const;
    int32 CountLocks() const;
    int32 CountLockRequests() const;

    thread_id Thread() const;
    team_id Team() const;
    static BLooper* LooperForThread(thread_id thread);

protected:
    // Timed work on the looper's own thread (a window's pulse uses it): after
    // SetWakeUpTime(when), WakeUpTimeReached() is called on the looper's thread, with the looper
    // locked, once system_time() has passed `when` and no message is waiting ahead of it.
    // B_INFINITE_TIMEOUT cancels. One deadline at a time; set the next one from the hook.
    // Safe from any thread. Only loopers with a thread of their own have it (not the
    // application).
    void SetWakeUpTime(bigtime_t when);
    virtual void WakeUpTimeReached();

    // Called on the thread that is about to give up its last hold on the lock, with the lock
    // still held: the end of that thread's run of changes (a window hands them to the display
    // server there, all at once).
    virtual void LockReleasing();

    // For BWindow: makes this looper one of the application's windows, for the quit protocol
    // (B_QUIT_REQUESTED is posted to each window, which quits itself on its own thread) and for
    // BApplication::CountWindows()/WindowAt(). Call it from the window's constructor with the
    // window's own pointer; the looper leaves the list when it is deleted.
    void RegisterAsWindow(BWindow* window);

private:
    friend class BApplication;
    friend class BHandler;
    friend class BMessenger;
    friend struct looper_internal::Core;

    // How the application serves its looper on the main thread instead of a thread of its own.
    void AttachToMainThread();
    void DispatchOne();
    void Loop();
    static int32 LoopEntry(void* looper);

    std::shared_ptr<looper_internal::Core> fCore;
    BMessage* fCurrentMessage = nullptr;
    BHandler* fPreferred = nullptr;
    int32 fPriority;
};
