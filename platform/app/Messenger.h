// BMessenger: sends messages to a handler or a looper by token, safely from any thread.
#pragma once

#include <kernel/OS.h>
#include <support/SupportDefs.h>

class BHandler;
class BLooper;
class BMessage;

class BMessenger {
public:
    BMessenger();
    // Targets the handler (in its looper), or the looper's preferred handler when handler is
    // NULL. B_BAD_HANDLER in *result when the handler is in no looper or not in `looper`,
    // B_BAD_VALUE when both are NULL.
    BMessenger(const BHandler* handler, const BLooper* looper = NULL, status_t* result = NULL);
    // Only this application's own signature (be_app) can be reached: B_BAD_VALUE otherwise.
    BMessenger(const char* signature, team_id team = -1, status_t* result = NULL);
    BMessenger(const BMessenger& other);
    ~BMessenger();

    BMessenger& operator=(const BMessenger& other);
    bool operator==(const BMessenger& other) const;
    bool operator!=(const BMessenger& other) const;
    bool operator<(const BMessenger& other) const;

    // True while the target looper exists.
    bool IsValid() const;
    bool IsTargetLocal() const;
    // The handler (NULL for a preferred-handler target) and its looper; only meaningful while
    // the looper is locked and valid.
    BHandler* Target(BLooper** looper) const;
    // Locks the target's looper: false / B_BAD_PORT_ID once it has quit.
    bool LockTarget() const;
    status_t LockTargetWithTimeout(bigtime_t timeout) const;
    team_id Team() const;

    // Asynchronous sends copy the message and never wait (the timeout is accepted for
    // compatibility). B_BAD_PORT_ID once the looper has quit, B_BAD_HANDLER when the messenger
    // was never set.
    status_t SendMessage(uint32 command, BHandler* replyTo = NULL) const;
    status_t SendMessage(BMessage* message, BHandler* replyTo = NULL,
        bigtime_t timeout = B_INFINITE_TIMEOUT) const;
    status_t SendMessage(BMessage* message, BMessenger replyTo,
        bigtime_t timeout = B_INFINITE_TIMEOUT) const;
    // Synchronous sends wait for the reply (B_NO_REPLY in reply->what when the target dropped the
    // message unanswered; B_TIMED_OUT after replyTimeout). A looper cannot wait for itself:
    // B_MESSAGE_TO_SELF.
    status_t SendMessage(uint32 command, BMessage* reply) const;
    status_t SendMessage(BMessage* message, BMessage* reply,
        bigtime_t deliveryTimeout = B_INFINITE_TIMEOUT,
        bigtime_t replyTimeout = B_INFINITE_TIMEOUT) const;

    // The tokens; a handler token of -1 stands for the looper's preferred handler.
    int32 LooperToken() const;
    int32 HandlerToken() const;
    // Rebuilds a messenger from tokens (used when a flattened messenger is read back).
    static BMessenger FromTokens(int32 looperToken, int32 handlerToken);

private:
    int32 fLooperToken = -1;
    int32 fHandlerToken = -1;
};
