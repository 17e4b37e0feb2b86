// BInvoker: holds a message and a target and sends the one to the other on Invoke().
#pragma once

#include <app/AppDefs.h>
#include <app/Messenger.h>
#include <kernel/OS.h>

class BHandler;
class BLooper;
class BMessage;

class BInvoker {
public:
    BInvoker();
    // Takes ownership of the message.
    BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper = NULL);
    BInvoker(BMessage* message, BMessenger target);
    virtual ~BInvoker();

    BInvoker(const BInvoker&) = delete;
    BInvoker& operator=(const BInvoker&) = delete;

    // Takes ownership of the message (deleting the previous one).
    virtual status_t SetMessage(BMessage* message);
    BMessage* Message() const;
    uint32 Command() const;

    virtual status_t SetTarget(const BHandler* handler, const BLooper* looper = NULL);
    virtual status_t SetTarget(BMessenger messenger);
    bool IsTargetLocal() const;
    BHandler* Target(BLooper** looper = NULL) const;
    BMessenger Messenger() const;

    virtual status_t SetHandlerForReply(BHandler* handler);
    BHandler* HandlerForReply() const;

    // Sends the given message, or the invoker's own when NULL. B_BAD_VALUE with no message.
    virtual status_t Invoke(BMessage* message = NULL);
    status_t InvokeNotify(BMessage* message, uint32 kind = B_CONTROL_INVOKED);

    status_t SetTimeout(bigtime_t timeout);
    bigtime_t Timeout() const;

private:
    BMessage* fMessage = nullptr;
    BMessenger fMessenger;
    BHandler* fReplyTo = nullptr;
    bigtime_t fTimeout = B_INFINITE_TIMEOUT;
};
