// BHandler: an object that receives messages inside a looper, addressed by a process-wide token.
#pragma once

#include <kernel/OS.h>
#include <support/SupportDefs.h>

class BLooper;
class BMessage;

namespace looper_internal {
struct Core;
}

class BHandler {
public:
    BHandler(const char* name = NULL);
    // Deleting a handler takes it out of its looper; messages still queued for it are dropped.
    // Delete it with its looper locked, or after removing it.
    virtual ~BHandler();

    BHandler(const BHandler&) = delete;
    BHandler& operator=(const BHandler&) = delete;

    // Passes the message to the next handler; the last one in the chain drops it
    // (replying B_MESSAGE_NOT_UNDERSTOOD when the sender waits for a reply).
    virtual void MessageReceived(BMessage* message);

    BLooper* Looper() const;
    void SetName(const char* name);
    const char* Name() const;
    virtual void SetNextHandler(BHandler* handler);
    BHandler* NextHandler() const;

    // Lock the looper this handler belongs to. Safe from any thread even while the looper quits:
    // false (or B_BAD_VALUE) once it has gone or the handler has left it.
    bool LockLooper();
    status_t LockLooperWithTimeout(bigtime_t timeout);
    void UnlockLooper();

    // The token by which messengers and queued messages address this handler.
    int32 Token() const;

private:
    friend class BLooper;
    friend struct looper_internal::Core;

    int32 fToken;
    char* fName;
    BLooper* fLooper = nullptr;
    BHandler* fNextHandler = nullptr;
};
