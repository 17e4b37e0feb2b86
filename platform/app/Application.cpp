// BApplication: the looper served on the main thread, its window list and the quit protocol.
#include <app/Application.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <app/LooperCore.h>
#include <app/Message.h>
#include <app/AppDefs.h>
#include <server/DisplayServer.h>
#include <server/EndRequests.h>
#include <server/EventLoop.h>

using namespace looper_internal;

BApplication* be_app = nullptr;
BMessenger be_app_messenger;

namespace looper_internal {

namespace {

// Never destroyed: a window's thread may still be ending while the process exits.
std::mutex& gWindowsMutex = *new std::mutex;
auto& gWindows = *new std::vector<std::pair<int32, BWindow*>>;
std::atomic<int32> gAppToken{-1};

}  // namespace

void AddWindow(int32 looperToken, BWindow* window)
{
    std::lock_guard<std::mutex> lock(gWindowsMutex);
    gWindows.emplace_back(looperToken, window);
}

void RemoveWindow(int32 looperToken)
{
    std::lock_guard<std::mutex> lock(gWindowsMutex);
    std::erase_if(gWindows, [&](const auto& entry) { return entry.first == looperToken; });
}

std::shared_ptr<Core> ApplicationCore()
{
    int32 token = gAppToken;
    return token >= 0 ? CoreOfLooper(token) : nullptr;
}

std::vector<int32> WindowTokens()
{
    std::lock_guard<std::mutex> lock(gWindowsMutex);
    std::vector<int32> tokens;
    for (const auto& entry : gWindows)
        tokens.push_back(entry.first);
    return tokens;
}

namespace {

std::vector<std::shared_ptr<Core>> WindowCores()
{
    std::vector<std::shared_ptr<Core>> cores;
    for (int32 token : WindowTokens()) {
        if (auto core = CoreOfLooper(token))
            cores.push_back(core);
    }
    return cores;
}

// A window that was never shown has no thread to answer on: the caller asks it directly,
// with its lock, when the lock is free right now (the main thread never waits for a window).
// Returns the window locked, or null.
BLooper* LockIdleWindow(Core& core)
{
    if (core.running || LockCore(core, 0) != B_OK)
        return nullptr;
    if (core.running) {
        core.lock.Unlock();
        return nullptr;
    }
    return core.looper;
}

}  // namespace

}  // namespace looper_internal

struct BApplication::State {
    std::string signature;
    status_t initStatus = B_OK;
    // A quit round asked the windows; a refusal ends it.
    std::atomic<bool> quitRound{false};
    // Quit() was called: the loop ends once the windows are gone.
    std::atomic<bool> quitting{false};
    bool launching = true;
};

BApplication::BApplication(const char* signature) : BLooper(signature), fState(new State)
{
    Init(signature, nullptr);
}

BApplication::BApplication(const char* signature, status_t* error)
    : BLooper(signature), fState(new State)
{
    Init(signature, error);
}

void BApplication::Init(const char* signature, status_t* error)
{
    fState->signature = signature != nullptr ? signature : "";
    if (be_app != nullptr || signature == nullptr) {
        fState->initStatus = be_app != nullptr ? B_ALREADY_RUNNING : B_BAD_VALUE;
        if (error != nullptr)
            *error = fState->initStatus;
        else
            fprintf(stderr, "BApplication: %s\n",
                be_app != nullptr ? "an application exists already" : "no signature");
        return;
    }
    EventLoop::Start();
    AttachToMainThread();
    be_app = this;
    gAppToken = Token();
    be_app_messenger = BMessenger(this);
    // The host's ways of ending a program (signals, the session's end) become the ordinary quit
    // request, handled as any other.
    EndRequests::Watch([] { be_app_messenger.SendMessage(B_QUIT_REQUESTED); },
        [] { be_app_messenger.SendMessage(B_SESSION_SAVE_REQUESTED); });
    if (error != nullptr)
        *error = B_OK;
}

BApplication::~BApplication()
{
    if (be_app == this) {
        be_app = nullptr;
        be_app_messenger = BMessenger();
        gAppToken = -1;
        // Messages queued for the application die with it; functions still queued for it on
        // the event loop find it gone.
        for (BMessage* message : UnregisterLooper(*fCore))
            delete message;
        BPrivate::DisplayServer::Stop();
        EventLoop::Stop();
    }
    delete fState;
}

status_t BApplication::InitCheck() const
{
    return fState->initStatus;
}

const char* BApplication::Signature() const
{
    return fState->signature.c_str();
}

thread_id BApplication::Run()
{
    if (fState->initStatus != B_OK)
        return fState->initStatus;
    EventLoop::AssertMainThread("BApplication::Run");
    if (fCore->running)
        return B_ALREADY_RUNNING;
    fCore->running = true;
    // Release the constructor's hold, then handle what was posted before Run.
    if (fCore->lock.IsLocked())
        fCore->lock.Unlock();
    if (Lock()) {
        fState->launching = false;
        ReadyToRun();
        Unlock();
    }
    EventLoop::Run();
    // The application's loop has ended: it can no longer be reached.
    for (BMessage* message : UnregisterLooper(*fCore))
        delete message;
    fCore->running = false;
    return fCore->thread;
}

void BApplication::Quit()
{
    fState->quitting = true;
    for (const auto& core : WindowCores()) {
        if (BLooper* idle = LockIdleWindow(*core))
            idle->Quit();
        else
            Enqueue(core, new BMessage(kQuitNow));
    }
    QuitIfDone();
}

bool BApplication::QuitRequested()
{
    std::vector<std::shared_ptr<Core>> running;
    for (const auto& core : WindowCores()) {
        if (core->running) {
            running.push_back(core);
            continue;
        }
        BLooper* idle = LockIdleWindow(*core);
        if (idle == nullptr)
            return false;  // being set up by another thread: it cannot be asked now
        if (!idle->QuitRequested()) {
            idle->Unlock();
            return false;
        }
        idle->Quit();
    }
    if (running.empty())
        return true;
    fState->quitRound = true;
    for (const auto& core : running) {
        BMessage* request = new BMessage(B_QUIT_REQUESTED);
        request->AddBool(kQuitRoundField, true);
        Enqueue(core, request);
    }
    return false;
}

void BApplication::ReadyToRun() {}

void BApplication::MessageReceived(BMessage* message)
{
    BLooper::MessageReceived(message);
}

void BApplication::DispatchMessage(BMessage* message, BHandler* handler)
{
    switch (message->what) {
        case kWindowGone:
            QuitIfDone();
            return;
        case kQuitRefused:
            fState->quitRound = false;
            return;
        default:
            BLooper::DispatchMessage(message, handler);
    }
}

int32 BApplication::CountWindows() const
{
    std::lock_guard<std::mutex> lock(gWindowsMutex);
    return int32(gWindows.size());
}

BWindow* BApplication::WindowAt(int32 index) const
{
    std::lock_guard<std::mutex> lock(gWindowsMutex);
    if (index < 0 || size_t(index) >= gWindows.size())
        return nullptr;
    return gWindows[size_t(index)].second;
}

bool BApplication::IsLaunching() const
{
    return fState->launching;
}

void BApplication::QuitIfDone()
{
    if ((fState->quitRound || fState->quitting) && CountWindows() == 0)
        EventLoop::Quit();
}
