// A window's door to the display server: wanted state and frames are recorded under a small
// lock and applied on the main thread, newest first, so a burst of changes costs one apply.
#include <server/ServerWindow.h>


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

std::shared_ptr<ServerWindow> ServerWindow::Create(const BMessenger& target, const WindowTraits& traits)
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
        if (fApplyPosted)
            return;
        fApplyPosted = true;
    }
    // Posted even on the main thread: the bar's start-up moves every icon once per new icon,
    // and applying each move there and then cost an X round trip per move.
    std::shared_ptr<ServerWindow> self = shared_from_this();
    EventLoop::Post([self] { self->_Apply(); });
}

void ServerWindow::_Apply()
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
    {
        std::lock_guard<std::mutex> guard(fLock);
        fFramePosted = false;
        if (fDestroyed)
            return;
        std::swap(frame, fFrame);
    }
    if (fNative != nullptr)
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
