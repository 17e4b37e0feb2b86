// The registry of handlers and loopers by token: the one authority on whether a target exists.
#include <app/LooperCore.h>

#include <unordered_map>

#include <app/Message.h>
#include <app/MessagePrivate.h>
#include <server/EventLoop.h>

namespace looper_internal {

namespace {

struct HandlerEntry {
    BHandler* handler;
    std::shared_ptr<Core> core;
};

// Never destroyed: looper threads may still be ending while the process exits.
std::mutex& gMutex = *new std::mutex;
auto& gHandlers = *new std::unordered_map<int32, HandlerEntry>;
auto& gLoopers = *new std::unordered_map<int32, std::shared_ptr<Core>>;
int32 gNextToken = 1;

}  // namespace

int32 RegisterHandler(BHandler* handler)
{
    std::lock_guard<std::mutex> lock(gMutex);
    int32 token = gNextToken++;
    gHandlers.emplace(token, HandlerEntry{handler, nullptr});
    return token;
}

void UnregisterHandler(int32 token)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gHandlers.erase(token);
}

void SetHandlerCore(int32 handlerToken, const std::shared_ptr<Core>& core)
{
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = gHandlers.find(handlerToken);
    if (it != gHandlers.end())
        it->second.core = core;
}

void RegisterLooper(const std::shared_ptr<Core>& core, BLooper* looper)
{
    std::lock_guard<std::mutex> lock(gMutex);
    core->looper = looper;
    gLoopers[core->token] = core;
}

std::deque<BMessage*> UnregisterLooper(Core& core)
{
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gLoopers.erase(core.token);
        core.looper = nullptr;
        // Under the registry's mutex, so a handler being deleted on another thread (which
        // unregisters under it) is either detached here or already gone.
        for (auto& [token, entry] : gHandlers) {
            if (entry.core.get() == &core) {
                entry.core = nullptr;
                Core::Detach(entry.handler);
            }
        }
        core.handlers.clear();
    }
    std::deque<BMessage*> left;
    bool wake;
    {
        std::lock_guard<std::mutex> lock(core.queueMutex);
        core.accepting = false;
        core.stopLoop = true;
        left.swap(core.queue);
        wake = core.Changed();
    }
    if (wake)
        core.Wake();
    return left;
}

std::shared_ptr<Core> CoreOfLooper(int32 looperToken)
{
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = gLoopers.find(looperToken);
    return it == gLoopers.end() ? nullptr : it->second;
}

BLooper* LooperOfHandler(int32 handlerToken)
{
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = gHandlers.find(handlerToken);
    return it == gHandlers.end() || it->second.core == nullptr ? nullptr
                                                               : it->second.core->looper.load();
}

void Core::Detach(BHandler* handler)
{
    handler->fLooper = nullptr;
    handler->fNextHandler = nullptr;
}

std::shared_ptr<Core> CoreOfHandler(int32 handlerToken)
{
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = gHandlers.find(handlerToken);
    return it == gHandlers.end() ? nullptr : it->second.core;
}

BHandler* HandlerInCore(int32 handlerToken, const Core& core)
{
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = gHandlers.find(handlerToken);
    if (it == gHandlers.end() || it->second.core.get() != &core)
        return nullptr;
    return it->second.handler;
}

bool IsAlive(const Core& core, int32 handlerToken)
{
    if (handlerToken < 0)
        return core.looper != nullptr;
    std::lock_guard<std::mutex> lock(gMutex);
    if (core.looper == nullptr)
        return false;
    auto it = gHandlers.find(handlerToken);
    return it != gHandlers.end() && it->second.core.get() == &core;
}

BLooper* LooperOfThread(thread_id thread)
{
    std::lock_guard<std::mutex> lock(gMutex);
    for (const auto& [token, core] : gLoopers) {
        if (core->thread == thread && core->looper != nullptr)
            return core->looper;
    }
    return nullptr;
}

void Core::ServeOneOnMain()
{
    BLooper* current;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        current = looper;
    }
    // Only the main thread deletes such a looper, so it cannot go away during this call.
    if (current != nullptr)
        current->DispatchOne();
}

status_t Enqueue(std::shared_ptr<Core> core, BMessage* message)
{
    bool wake;
    {
        std::lock_guard<std::mutex> lock(core->queueMutex);
        if (!core->accepting) {
            delete message;
            return B_BAD_PORT_ID;
        }
        core->queue.push_back(message);
        wake = core->Changed();
    }
    if (wake)
        core->Wake();
    if (core->onMainThread)
        EventLoop::Post([core] { core->ServeOneOnMain(); });
    return B_OK;
}

status_t LockCore(Core& core, bigtime_t timeout, int32 handlerToken)
{
    if (!IsAlive(core, handlerToken))
        return B_BAD_PORT_ID;
    status_t status;
    if (EventLoop::IsMainThread() && timeout > 0) {
        // The main thread never simply blocks on a looper: the looper's thread may hold its
        // lock while it waits for the main thread, so serve such waits between short tries.
        const bigtime_t deadline = timeout == B_INFINITE_TIMEOUT ? B_INFINITE_TIMEOUT
                                                                 : system_time() + timeout;
        for (;;) {
            status = core.lock.LockWithTimeout(1000);
            if (status != B_TIMED_OUT || system_time() >= deadline)
                break;
            EventLoop::ServeWaiting();
        }
    } else {
        status = core.lock.LockWithTimeout(timeout);
    }
    if (status != B_OK)
        return status;
    // It may have gone while this thread waited.
    if (!IsAlive(core, handlerToken)) {
        core.lock.Unlock();
        return B_BAD_PORT_ID;
    }
    return B_OK;
}

}  // namespace looper_internal
