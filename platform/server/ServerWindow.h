// A window's door to the display server: records the wanted native state and frames, from any
// thread; the main thread applies the newest state and presents the newest frame.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <app/Messenger.h>
#include <interface/GraphicsDefs.h>
#include <interface/InterfaceDefs.h>
#include <interface/Rect.h>
#include <server/Painter.h>

namespace BPrivate {

class NativeWindow;

// What the client wants the native window to be. The server mirrors it; the client's copy
// is the truth.
struct WindowTraits {
    BRect frame;
    std::string title;
    window_look look = B_TITLED_WINDOW_LOOK;
    window_feel feel = B_NORMAL_WINDOW_FEEL;
    uint32 flags = 0;
    uint32 workspaces = B_CURRENT_WORKSPACE;
    bool visible = false;
    bool takesTyping = false;
    // The shape in content pixels; null: unshaped.
    std::shared_ptr<const std::vector<MaskRect>> shape;
};

class ServerWindow : public std::enable_shared_from_this<ServerWindow> {
public:
    // `target` receives the server's messages (input, activation, quit requests, screen and
    // workspace changes).
    static std::shared_ptr<ServerWindow> Create(const BMessenger& target,
        const WindowTraits& traits);
    ~ServerWindow();

    ServerWindow(const ServerWindow&) = delete;
    ServerWindow& operator=(const ServerWindow&) = delete;

    // Changes the wanted state; the main thread applies the newest state soon after. Changes
    // from other threads gather until Commit (the window's lock let go), so they apply together.
    void Update(const std::function<void(WindowTraits&)>& change);
    void Commit();
    // Hands a copy of the frame's pixels to the server, to be put on screen at once.
    void Present(const FrameBuffer& frame);
    // Brings the window to the front of the stacking order; takes no keyboard focus.
    void Raise();
    // Gives the window the desktop's keyboard focus.
    void Focus();
    // Removes the native window; later calls do nothing.
    void Destroy();

    const BMessenger& Target() const { return fTarget; }

private:
    ServerWindow(const BMessenger& target, const WindowTraits& traits);
    void _PostApply();
    void _Apply(bool late = false);
    void _ApplyFrame();

    const BMessenger fTarget;
    std::mutex fLock;
    WindowTraits fTraits;
    bool fApplyPosted = false;
    bool fUncommitted = false;
    FrameBuffer fFrame;
    bool fFramePosted = false;
    bool fDestroyed = false;
    // Main thread only: the native window, and whether a change of size waits for its frame.
    NativeWindow* fNative = nullptr;
    bool fWaitingForFrame = false;
    uint32 fWaitCount = 0;
};

}  // namespace BPrivate
