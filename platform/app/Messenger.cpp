// BMessenger: a pair of tokens resolved through the registry at every use.
#include <app/Messenger.h>

#include <unistd.h>

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <tuple>

#include <app/Application.h>
#include <app/Handler.h>
#include <app/Looper.h>
#include <app/LooperCore.h>
#include <app/Message.h>
#include <app/MessagePrivate.h>

using namespace looper_internal;
using message_internal::kPreferredHandler;

// Addresses a looper or one of its handlers by two integer tokens and sends messages there. The
// tokens are looked up in the registry when they are used, so a messenger may outlive its target
// and then reports an error instead of following a stale pointer. The asynchronous and synchronous
// sends all end in Deliver, which queues a copy of the message carrying the target and reply
// tokens. A synchronous send also attaches a ReplySlot to the copy and waits on it.
BMessenger::BMessenger() = default;

// On failure both tokens stay at -1, so the messenger is left unset and a caller who passes no
// result can still find out through IsValid.
BMessenger::BMessenger(const BHandler* handler, const BLooper* looper, status_t* result)
{
    status_t status = B_OK;
    if (handler != nullptr) {
        std::shared_ptr<Core> core = CoreOfHandler(handler->Token());
        if (core == nullptr || (looper != nullptr && core->token != looper->Token())) {
            status = B_BAD_HANDLER;
        } else {
            fLooperToken = core->token;
            fHandlerToken = handler->Token();
        }
    } else if (looper != nullptr) {
        if (CoreOfLooper(looper->Token()) == nullptr) {
            status = B_BAD_PORT_ID;
        } else {
            fLooperToken = looper->Token();
            fHandlerToken = kPreferredHandler;
        }
    } else {
        status = B_BAD_VALUE;
    }
    if (result != nullptr)
        *result = status;
}

// A negative team matches, as does this process's own id; the signature is compared without regard
// to case.
BMessenger::BMessenger(const char* signature, team_id team, status_t* result)
{
    status_t status = B_BAD_VALUE;
    if (signature != nullptr && be_app != nullptr && (team < 0 || team == getpid())
        && strcasecmp(signature, be_app->Signature()) == 0) {
        *this = be_app_messenger;
        // The copied tokens may name a looper that is no longer registered, so they are checked
        // again.
        status = IsValid() ? B_OK : B_BAD_PORT_ID;
    }
    if (result != nullptr)
        *result = status;
}

BMessenger::BMessenger(const BMessenger& other) = default;
BMessenger::~BMessenger() = default;
BMessenger& BMessenger::operator=(const BMessenger& other) = default;

// Compares tokens without asking the registry, so messengers to a looper that has quit still
// compare equal. One for the preferred handler differs from one naming that same handler by its
// own token.
bool BMessenger::operator==(const BMessenger& other) const
{
    return fLooperToken == other.fLooperToken && fHandlerToken == other.fHandlerToken;
}

bool BMessenger::operator!=(const BMessenger& other) const
{
    return !(*this == other);
}

// Orders by looper first, then handler: (3, 9) comes before (4, 1). This agrees with operator==,
// as ordered containers need.
bool BMessenger::operator<(const BMessenger& other) const
{
    return std::tie(fLooperToken, fHandlerToken)
        < std::tie(other.fLooperToken, other.fHandlerToken);
}

bool BMessenger::IsValid() const
{
    // Only the looper is checked; a handler that has since been deleted does not make the
    // messenger invalid.
    return fLooperToken >= 0 && CoreOfLooper(fLooperToken) != nullptr;
}

bool BMessenger::IsTargetLocal() const
{
    return IsValid();
}

BHandler* BMessenger::Target(BLooper** looper) const
{
    std::shared_ptr<Core> core = fLooperToken >= 0 ? CoreOfLooper(fLooperToken) : nullptr;
    // The looper is filled in even when the result is NULL for a preferred handler, and set to
    // NULL once the looper is gone.
    if (looper != nullptr)
        *looper = core != nullptr ? core->looper.load() : nullptr;
    if (core == nullptr || fHandlerToken == kPreferredHandler)
        return nullptr;
    // Gives NULL too when the handler was deleted or has moved to another looper.
    return HandlerInCore(fHandlerToken, *core);
}

bool BMessenger::LockTarget() const
{
    return LockTargetWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BMessenger::LockTargetWithTimeout(bigtime_t timeout) const
{
    std::shared_ptr<Core> core = fLooperToken >= 0 ? CoreOfLooper(fLooperToken) : nullptr;
    if (core == nullptr)
        return B_BAD_PORT_ID;
    // The shared pointer keeps the core and its lock alive during the wait, even if the looper
    // quits meanwhile; LockCore checks for that after getting the lock. On B_OK the lock is held
    // and the caller must release it.
    return LockCore(*core, timeout);
}

team_id BMessenger::Team() const
{
    return IsValid() ? getpid() : -1;
}

status_t BMessenger::SendMessage(uint32 command, BHandler* replyTo) const
{
    BMessage message(command);
    return SendMessage(&message, replyTo);
}

status_t BMessenger::SendMessage(BMessage* message, BHandler* replyTo, bigtime_t timeout) const
{
    BMessenger replyMessenger;
    // A handler that belongs to no looper leaves replyMessenger unset, and the message is still
    // sent, without a reply target.
    if (replyTo != nullptr)
        replyMessenger = BMessenger(replyTo);
    return SendMessage(message, replyMessenger, timeout);
}

namespace {

// Queues a copy of the message for the messenger's target, with what the copy must carry.
status_t Deliver(int32 looperToken, int32 handlerToken, const BMessage& message,
    const BMessenger& replyTo, std::shared_ptr<message_internal::ReplySlot> slot)
{
    if (looperToken < 0)
        return B_BAD_HANDLER;
    std::shared_ptr<Core> core = CoreOfLooper(looperToken);
    if (core == nullptr)
        return B_BAD_PORT_ID;
    // The caller keeps its own message. Enqueue takes over the copy and deletes it when the looper
    // has stopped accepting, so it must not be deleted here.
    BMessage* copy = new BMessage(message);
    BMessage::Data& data = BMessage::Private::Of(copy);
    const BMessage::Data& original = BMessage::Private::Of(&message);
    // Copying a message leaves its delivery state behind, so it is set here, before Enqueue makes
    // the copy visible to the looper's thread.
    data.target = handlerToken;
    data.replyLooper = replyTo.LooperToken();
    data.replyHandler = replyTo.HandlerToken();
    data.isReply = original.isReply;
    data.replySlot = std::move(slot);
    return Enqueue(core, copy);
}

}  // namespace

status_t BMessenger::SendMessage(BMessage* message, BMessenger replyTo, bigtime_t timeout) const
{
    if (message == nullptr)
        return B_BAD_VALUE;
    return Deliver(fLooperToken, fHandlerToken, *message, replyTo, nullptr);
}

status_t BMessenger::SendMessage(uint32 command, BMessage* reply) const
{
    BMessage message(command);
    return SendMessage(&message, reply);
}

status_t BMessenger::SendMessage(BMessage* message, BMessage* reply, bigtime_t deliveryTimeout,
    bigtime_t replyTimeout) const
{
    if (message == nullptr || reply == nullptr)
        return B_BAD_VALUE;
    // The looper's own thread would wait for an answer that only it could produce. An unset or
    // vanished target passes through here and gets its error from Deliver.
    if (fLooperToken >= 0) {
        std::shared_ptr<Core> core = CoreOfLooper(fLooperToken);
        if (core != nullptr && core->thread == find_thread(nullptr))
            return B_MESSAGE_TO_SELF;
    }
    // Shared with the queued copy, because after a timeout this call returns while an answer may
    // still arrive in the slot.
    auto slot = std::make_shared<message_internal::ReplySlot>();
    status_t status = Deliver(fLooperToken, fHandlerToken, *message, BMessenger(), slot);
    if (status != B_OK)
        return status;

    std::unique_lock<std::mutex> lock(slot->mutex);
    // Testing done covers a reply that came before the wait began as well as spurious wakeups.
    auto answered = [&] { return slot->done; };
    // Beyond ~146 years the clock's nanoseconds would overflow: that is "forever".
    if (replyTimeout >= B_INFINITE_TIMEOUT / 2000)
        slot->answered.wait(lock, answered);
    else if (!slot->answered.wait_for(lock,
                 std::chrono::microseconds(std::max<bigtime_t>(replyTimeout, 0)), answered))
        return B_TIMED_OUT;
    *reply = slot->reply;
    // The assignment above does not carry delivery state, so the reply's own return address is
    // copied by hand.
    BMessage::Data& replyData = BMessage::Private::Of(reply);
    const BMessage::Data& answer = BMessage::Private::Of(&slot->reply);
    replyData.isReply = true;
    replyData.replyLooper = answer.replyLooper;
    replyData.replyHandler = answer.replyHandler;
    return B_OK;
}

int32 BMessenger::LooperToken() const
{
    return fLooperToken;
}

int32 BMessenger::HandlerToken() const
{
    return fHandlerToken;
}

// The tokens are not checked against the registry. A negative looper token drops the handler token
// as well: (-1, 7) gives a messenger equal to a default one.
BMessenger BMessenger::FromTokens(int32 looperToken, int32 handlerToken)
{
    BMessenger messenger;
    if (looperToken >= 0) {
        messenger.fLooperToken = looperToken;
        messenger.fHandlerToken = handlerToken;
    }
    return messenger;
}
