// BWindow: a native window with its own thread, queue and lock, holding a tree of views.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <app/Looper.h>
#include <interface/GraphicsDefs.h>
#include <interface/InterfaceDefs.h>
#include <interface/Point.h>
#include <interface/Rect.h>

class BPicture;
class BView;

namespace BPrivate {
class FrameBuffer;
class ServerWindow;
struct MaskRect;
}  // namespace BPrivate

// How the state of a window relates to the screen:
// - Frame() is the content rectangle in screen coordinates, edges inclusive; the native window
//   covers exactly the pixels from the rounded left-top to the rounded right-bottom, plus the
//   border and tab that the server draws for B_BORDERED_WINDOW_LOOK and B_FLOATING_WINDOW_LOOK.
// - Every getter answers from the window's own state, which each call updates at once; the
//   display server follows asynchronously. Setters take the window's lock. The getters of the
//   window's state (Frame, Bounds, Look, Feel, Type, Flags, Workspaces, PulseRate, WindowColor,
//   CurrentFocus) work from any thread without it: each returns a copy taken under the state's
//   own lock. Title() needs the window's lock, and its text is good while that is held.
//   Everything else (views, drawing, updates) needs the window's lock.
// - The thread starts at the first Show(). Until then the constructing thread holds the lock.
class BWindow : public BLooper {
public:
    BWindow(BRect frame, const char* title, window_type type, uint32 flags,
        uint32 workspace = B_CURRENT_WORKSPACE);
    BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
        uint32 workspace = B_CURRENT_WORKSPACE);
    // Deletes the views. Windows are deleted by quitting them, never directly.
    virtual ~BWindow();

    // Removes the native window and ends the thread; the window deletes itself on its thread.
    void Quit() override;
    bool QuitRequested() override;
    void DispatchMessage(BMessage* message, BHandler* handler) override;
    void MessageReceived(BMessage* message) override;

    // Hooks, on the window's thread with the window locked.
    virtual void FrameMoved(BPoint newPosition);
    virtual void FrameResized(float newWidth, float newHeight);
    virtual void WorkspacesChanged(uint32 oldWorkspaces, uint32 newWorkspaces);
    virtual void WorkspaceActivated(int32 workspace, bool active);
    virtual void ScreenChanged(BRect screenFrame, color_space depth);
    // Called when the window's active state differs from the one it was last told: a window
    // deactivated and activated again before its thread came to it hears of neither.
    virtual void WindowActivated(bool active);

    // Show and Hide nest: a window hidden twice needs two Show calls.
    virtual void Show();
    virtual void Hide();
    bool IsHidden() const;

    // The layer's own active-window model: at most one window of the application is active.
    // Activation does not move the keyboard focus of the desktop; a click in a window that has
    // a navigable view gives it the native focus.
    void Activate(bool active = true);
    bool IsActive() const;

    void MoveBy(float dx, float dy);
    void MoveTo(BPoint point);
    void MoveTo(float x, float y);
    // Resizes the window and its views by their resizing modes at once; FrameResized follows
    // on the window's thread when the size changed.
    void ResizeBy(float dx, float dy);
    void ResizeTo(float width, float height);
    BRect Frame() const;
    BRect Bounds() const;

    void SetTitle(const char* title);
    // Needs the window's lock: SetTitle replaces the text under it.
    const char* Title() const;
    status_t SetLook(window_look look);
    window_look Look() const;
    status_t SetFeel(window_feel feel);
    window_feel Feel() const;
    status_t SetType(window_type type);
    window_type Type() const;
    status_t SetFlags(uint32 flags);
    uint32 Flags() const;
    void SetWorkspaces(uint32 workspaces);
    uint32 Workspaces() const;

    // B_PULSE goes to every view with B_PULSE_NEEDED at this interval (microseconds, default
    // 500000); 0 stops it.
    void SetPulseRate(bigtime_t rate);
    bigtime_t PulseRate() const;

    void AddChild(BView* child, BView* before = NULL);
    bool RemoveChild(BView* child);
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;
    BView* FindView(const char* name) const;
    BView* FindView(BPoint point) const;
    BView* CurrentFocus() const;

    // The window's visible area becomes the area the picture paints, drawn with its origin at
    // `offset` of the window. A later call replaces the shape. `flags` is unused.
    status_t ClipWindowToPicture(BPicture* picture, BPoint offset, uint32 flags);
    // The colour of the window where no view paints; B_TRANSPARENT_32_BIT leaves it black.
    void SetWindowColor(rgb_color color);
    rgb_color WindowColor() const;

    void ConvertToScreen(BPoint* point) const;
    BPoint ConvertToScreen(BPoint point) const;
    void ConvertToScreen(BRect* rect) const;
    BRect ConvertToScreen(BRect rect) const;
    void ConvertFromScreen(BPoint* point) const;
    BPoint ConvertFromScreen(BPoint point) const;
    void ConvertFromScreen(BRect* rect) const;
    BRect ConvertFromScreen(BRect rect) const;

    // Runs the pending Draw calls now, on the calling thread (which must hold the lock).
    void UpdateIfNeeded();
    bool NeedsUpdate() const;
    // Both hand the drawn frame to the display server, which puts it on screen at once; neither
    // waits for the main thread (it may be waiting for this window's lock).
    void Flush() const;
    void Sync() const;

private:
    friend class BView;

    // For the painter (ViewDrawing.cpp), with the window locked: the window's pixels, one per
    // pixel of Bounds(); and the call that marks a rectangle of them (window coordinates) as
    // changed, so that it is presented after the current message, or at the next Flush or Sync.
    BPrivate::FrameBuffer* _FrameBuffer();
    void _MarkDirty(BRect windowRect);

    void WakeUpTimeReached() override;
    void LockReleasing() override;

    void _Init(BRect frame, const char* title, uint32 flags, uint32 workspace);
    void _Invalidate(BRect windowRect);
    void _Present() const;
    void _Update();
    void _DrawTree(BView* view, BRect updateRect);
    void _HandleMouse(BMessage* message);
    void _HandleKey(BMessage* message);
    void _HandleActivation(BMessage* message);
    void _HandleResized();
    void _HandleServerFrame(BMessage* message);
    void _CheckViewFrames(BView* view);
    void _PostFrameCheck();
    void _ViewRemoved(BView* view);
    void _SetFocus(BView* view);
    void _ViewFlagsChanged();
    bool _Pulse(BView* view);
    void _SchedulePulse();
    void _PulseNeeded();
    void _SetPulsing(bool pulsing);
    bigtime_t _NextBeat(bigtime_t notBefore) const;
    bool _TakesTyping() const;
    bool _HasView(const BView* view) const;
    bool _Covers(BPoint where) const;
    BView* _ViewAt(BPoint windowPoint) const;
    uint32 _BackgroundPixel() const;

    // What the getters answer from any thread. Written holding both the window's lock and
    // fStateLock, so the window's own code reads it under the window's lock alone; the getters
    // take fStateLock and return a copy.
    struct State {
        BRect frame;
        std::string title;
        window_type type = B_UNTYPED_WINDOW;
        window_look look = B_TITLED_WINDOW_LOOK;
        window_feel feel = B_NORMAL_WINDOW_FEEL;
        uint32 flags = 0;
        uint32 workspaces = 1;
        bigtime_t pulseRate = 500000;
        rgb_color windowColor = {216, 216, 216, 255};
        BView* focus = NULL;
    };
    mutable std::mutex fStateLock;
    State fState;

    // The rest needs the window's lock.
    BView* fTopView = NULL;
    BView* fMouseView = NULL;
    BView* fGrabView = NULL;
    std::atomic<int32> fShowLevel{1};
    bool fStarted = false;
    bigtime_t fNextPulse = 0;
    bool fPulsing = false;  // a pulse is scheduled: the window has a view that needs it
    bool fTakesTyping = false;
    bool fReportedActive = false;  // what WindowActivated last told

    std::unique_ptr<BPrivate::FrameBuffer> fBuffer;
    BRect fUpdateRect;  // pending Draw, window coordinates; invalid when none
    bool fUpdatePosted = false;
    bool fFrameCheckPosted = false;
    mutable BRect fDirtyRect;         // drawn but not presented yet; invalid when none
    BPoint fReportedPosition;         // what FrameMoved and FrameResized last told
    bigtime_t fPulseBeat = -1;        // the beat whose pulse runs now, else -1 (window's thread)
    bool fPulseAskedPointer = false;  // a view asked for the beat's pointer in this pulse
    bool fMovePosted = false;         // a B_WINDOW_MOVED is on its way (window lock)
    bool fResizePosted = false;       // a B_WINDOW_RESIZED likewise
    float fReportedWidth;
    float fReportedHeight;

    std::shared_ptr<BPrivate::ServerWindow> fServer;
};
