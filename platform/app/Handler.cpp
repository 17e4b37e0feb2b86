// BHandler: a token in the registry, a name, and the looper it was added to.
#include <app/Handler.h>

#include <cstdlib>
#include <cstring>

#include <app/Looper.h>
#include <app/LooperCore.h>
#include <app/Message.h>

using namespace looper_internal;

BHandler::BHandler(const char* name)
    : fToken(RegisterHandler(this)), fName(name != nullptr ? strdup(name) : nullptr)
{
}

BHandler::~BHandler()
{
    // The registry says whether a looper still holds it: one that has quit has let go already.
    BLooper* looper = LooperOfHandler(fToken);
    if (looper != nullptr && looper != this)
        looper->RemoveHandler(this);
    UnregisterHandler(fToken);
    free(fName);
}

void BHandler::MessageReceived(BMessage* message)
{
    if (fNextHandler != nullptr) {
        fNextHandler->MessageReceived(message);
        return;
    }
    if (message->IsSourceWaiting())
        message->SendReply(B_MESSAGE_NOT_UNDERSTOOD);
}

BLooper* BHandler::Looper() const
{
    return fLooper;
}

void BHandler::SetName(const char* name)
{
    free(fName);
    fName = name != nullptr ? strdup(name) : nullptr;
}

const char* BHandler::Name() const
{
    return fName;
}

void BHandler::SetNextHandler(BHandler* handler)
{
    fNextHandler = handler;
}

BHandler* BHandler::NextHandler() const
{
    return fNextHandler;
}

bool BHandler::LockLooper()
{
    return LockLooperWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BHandler::LockLooperWithTimeout(bigtime_t timeout)
{
    // The registry, not fLooper, decides: the looper may be quitting on its own thread.
    std::shared_ptr<Core> core = CoreOfHandler(fToken);
    if (core == nullptr)
        return B_BAD_VALUE;
    status_t status = LockCore(*core, timeout, fToken);
    return status == B_BAD_PORT_ID ? B_BAD_VALUE : status;
}

void BHandler::UnlockLooper()
{
    std::shared_ptr<Core> core = CoreOfHandler(fToken);
    if (core != nullptr)
        core->lock.Unlock();
}

int32 BHandler::Token() const
{
    return fToken;
}
