// A window's door to the display server: wanted state and frames are recorded under a small
// lock and applied on the main thread, newest first, so a burst of changes costs one apply.
#include <server/ServerWindow.h>

#include <QGuiApplication>
#include <QTimer>

#include <server/DisplayServer.h>
#include <server/EventLoop.h>
#include <server/NativeWindow.h>
#include <server/X11.h>

namespace BPrivate {

namespace {

// Commands issued on the main thread run inline (nothing may wait for a later turn of the loop
// during start-up); others are posted in order.
void RunOnMain(std::function<void()> function)
{
    if (EventLoop::IsMainThread())
        function();
    else
        EventLoop::Post(std::move(function));
}

}  // namespace

std::shared_ptr<ServerWindow> ServerWindow::Create(const BMessenger& target,
    const WindowTraits& traits)
{
    std::shared_ptr<ServerWindow> window(new ServerWindow(target, traits));
    {
        std::lock_guard<std::mutex> guard(window->fLock);
        window->fApplyPosted = true;
    }
    RunOnMain([window] { window->_Apply(); });
    return window;
}

ServerWindow::ServerWindow(const BMessenger& target, const WindowTraits& traits)
    : fTarget(target), fTraits(traits)
{
}

// The native window was deleted on the main thread by Destroy().
ServerWindow::~ServerWindow() = default;

void ServerWindow::Update(const std::function<void(WindowTraits&)>& change)
{
    {
        std::lock_guard<std::mutex> guard(fLock);
        if (fDestroyed)
            return;
        change(fTraits);
        // Other threads hand their changes over together when they let go of the lock.
        if (!EventLoop::IsMainThread()) {
            fUncommitted = true;
            return;
        }
        if (fApplyPosted)
            return;
        fApplyPosted = true;
    }
    _PostApply();
}

void ServerWindow::Commit()
{
    {
        std::lock_guard<std::mutex> guard(fLock);
        if (!fUncommitted || fDestroyed)
            return;
        fUncommitted = false;
        if (fApplyPosted)
            return;
        fApplyPosted = true;
    }
    _PostApply();
}

// Posted even on the main thread: the bar's start-up moves every icon once per new icon, and
// applying each move there and then cost an X round trip per move.
void ServerWindow::_PostApply()
{
    std::shared_ptr<ServerWindow> self = shared_from_this();
    EventLoop::Post([self] { self->_Apply(); });
}

// How long a change of size waits for the frame drawn at the new size (a window busy
// elsewhere may draw late); then the change is shown with the frame there is.
constexpr int kFrameWaitMs = 100;

void ServerWindow::_Apply(bool late)
{
    WindowTraits traits;
    {
        std::lock_guard<std::mutex> guard(fLock);
        fApplyPosted = false;
        if (fDestroyed)
            return;
        traits = fTraits;
    }
    if (fNative == nullptr) {
        fNative = new NativeWindow(fTarget);
        DisplayServer::Register(this);
    }
    // A window on screen changes size together with its frame at the new size, never before:
    // the X server would otherwise show the old frame, or none, at the new size. The client
    // draws after every resize, so the frame is on its way.
    if (!late && fNative->NeedsFrameFor(traits)) {
        if (!fWaitingForFrame) {
            fWaitingForFrame = true;
            const uint32 wait = ++fWaitCount;
            std::weak_ptr<ServerWindow> weak = weak_from_this();
            QTimer::singleShot(kFrameWaitMs, qApp, [weak, wait] {
                std::shared_ptr<ServerWindow> self = weak.lock();
                if (self != nullptr && self->fWaitingForFrame && self->fWaitCount == wait) {
                    self->fWaitingForFrame = false;
                    self->_Apply(true);
                }
            });
        }
        return;
    }
    fWaitingForFrame = false;
    fNative->Apply(traits);
}

void ServerWindow::Present(const FrameBuffer& frame)
{
    {
        std::lock_guard<std::mutex> guard(fLock);
        if (fDestroyed)
            return;
        fFrame = frame;
        if (fFramePosted && !EventLoop::IsMainThread())
            return;
        fFramePosted = true;
    }
    std::shared_ptr<ServerWindow> self = shared_from_this();
    RunOnMain([self] { self->_ApplyFrame(); });
}

void ServerWindow::_ApplyFrame()
{
    FrameBuffer frame;
    WindowTraits traits;
    {
        std::lock_guard<std::mutex> guard(fLock);
        fFramePosted = false;
        if (fDestroyed)
            return;
        std::swap(frame, fFrame);
        traits = fTraits;
    }
    if (fNative == nullptr)
        return;
    if (fWaitingForFrame && fNative->FrameFits(frame, traits)) {
        fWaitingForFrame = false;
        fNative->ApplyWithFrame(traits, std::move(frame));
        return;
    }
    fNative->ShowFrame(std::move(frame));
}

void ServerWindow::Raise()
{
    std::shared_ptr<ServerWindow> self = shared_from_this();
    RunOnMain([self] {
        if (self->fNative != nullptr)
            self->fNative->RaiseWindow();
    });
}

void ServerWindow::Focus()
{
    std::shared_ptr<ServerWindow> self = shared_from_this();
    RunOnMain([self] {
        if (self->fNative != nullptr)
            self->fNative->FocusWindow();
    });
}

void ServerWindow::Destroy()
{
    {
        std::lock_guard<std::mutex> guard(fLock);
        if (fDestroyed)
            return;
        fDestroyed = true;
    }
    std::shared_ptr<ServerWindow> self = shared_from_this();
    RunOnMain([self] {
        if (self->fNative == nullptr)
            return;
        DisplayServer::Unregister(self.get());
        delete self->fNative;
        self->fNative = nullptr;
        if (xcb_connection_t* c = X11::Connection())
            xcb_flush(c);
    });
}

}  // namespace BPrivate
