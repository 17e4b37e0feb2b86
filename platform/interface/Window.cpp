// BWindow: the window's state and hooks, its update cycle and frame buffer, input routing to
// views, the active-window model and the pulse. The native side is the display server's.
#include <interface/Window.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include <app/AppDefs.h>
#include <app/Message.h>
#include <app/Messenger.h>
#include <interface/DrawingOps.h>
#include <interface/Picture.h>
#include <interface/View.h>
#include <server/EventLoop.h>
#include <server/InputState.h>
#include <server/NativeGeometry.h>
#include <server/Painter.h>
#include <server/RestProcessor.h>
#include <server/ServerMessages.h>
#include <server/ServerWindow.h>

using BPrivate::ContentPixels;
using BPrivate::PixelBox;
using BPrivate::PixelCoord;

namespace {

// The active-window model: one window of the application at a time.
std::mutex sActiveLock;
const BWindow* sActive = NULL;
BMessenger sActiveMessenger;

window_look LookOf(window_type type)
{
    switch (type) {
        case B_DOCUMENT_WINDOW:
            return B_DOCUMENT_WINDOW_LOOK;
        case B_MODAL_WINDOW:
            return B_MODAL_WINDOW_LOOK;
        case B_FLOATING_WINDOW:
            return B_FLOATING_WINDOW_LOOK;
        case B_BORDERED_WINDOW:
            return B_BORDERED_WINDOW_LOOK;
        default:
            return B_TITLED_WINDOW_LOOK;
    }
}

window_feel FeelOf(window_type type)
{
    switch (type) {
        case B_MODAL_WINDOW:
            return B_MODAL_APP_WINDOW_FEEL;
        case B_FLOATING_WINDOW:
            return B_FLOATING_APP_WINDOW_FEEL;
        default:
            return B_NORMAL_WINDOW_FEEL;
    }
}

bool IsKnownLook(window_look look)
{
    switch (look) {
        case B_BORDERED_WINDOW_LOOK:
        case B_NO_BORDER_WINDOW_LOOK:
        case B_TITLED_WINDOW_LOOK:
        case B_DOCUMENT_WINDOW_LOOK:
        case B_MODAL_WINDOW_LOOK:
        case B_FLOATING_WINDOW_LOOK:
            return true;
    }
    return false;
}

bool IsKnownFeel(window_feel feel)
{
    return feel >= B_NORMAL_WINDOW_FEEL && feel <= B_FLOATING_ALL_WINDOW_FEEL;
}

// Takes the window's lock for the scope of a call made from any thread.
class Locked {
public:
    explicit Locked(const BWindow* window)
        : fWindow(const_cast<BWindow*>(window)), fOk(fWindow->Lock())
    {
    }
    ~Locked()
    {
        if (fOk)
            fWindow->Unlock();
    }
    explicit operator bool() const { return fOk; }

private:
    BWindow* fWindow;
    bool fOk;
};

void ForEachView(BView* view, const std::function<void(BView*)>& function)
{
    function(view);
    for (int32 i = 0; BView* child = view->ChildAt(i); i++)
        ForEachView(child, function);
}

}  // namespace

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32 workspace)
    : BLooper(title)
{
    fState.type = type;
    fState.look = LookOf(type);
    fState.feel = FeelOf(type);
    _Init(frame, title, flags, workspace);
}

BWindow::BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
    uint32 workspace)
    : BLooper(title)
{
    fState.look = look;
    fState.feel = feel;
    _Init(frame, title, flags, workspace);
}

void BWindow::_Init(BRect frame, const char* title, uint32 flags, uint32 workspace)
{
    fState.frame = frame;
    fState.title = title != NULL ? title : "";
    fState.flags = flags;
    fState.workspaces = workspace == B_CURRENT_WORKSPACE ? 1 : workspace;
    fReportedPosition = fState.frame.LeftTop();
    fReportedWidth = fState.frame.Width();
    fReportedHeight = fState.frame.Height();

    const PixelBox box = ContentPixels(fState.frame);
    fBuffer = std::make_unique<BPrivate::FrameBuffer>(box.width, box.height, _BackgroundPixel());
    fTopView = new BView(Bounds(), NULL, B_FOLLOW_ALL_SIDES, 0);
    fTopView->_Attach(this);
    RegisterAsWindow(this);

    BPrivate::WindowTraits traits;
    traits.frame = fState.frame;
    traits.title = fState.title;
    traits.look = fState.look;
    traits.feel = fState.feel;
    traits.flags = fState.flags;
    traits.workspaces = fState.workspaces;
    fServer = BPrivate::ServerWindow::Create(BMessenger(this), traits);
}

BWindow::~BWindow()
{
    _SetPulsing(false);
    Activate(false);
    fServer->Destroy();
    fTopView->_Detach();
    delete fTopView;
    // Deleted on its own thread as the loop ends: the host thread goes on to run other threads.
    BPrivate::LeaveRest();
}

// #pragma mark - lifetime

void BWindow::Quit()
{
    // The native window goes at once, even when the thread is still busy with a message.
    Activate(false);
    fServer->Destroy();
    BLooper::Quit();
}

bool BWindow::QuitRequested()
{
    return BLooper::QuitRequested();
}

void BWindow::Show()
{
    Locked locked(this);
    if (!locked)
        return;
    if (--fShowLevel == 0) {
        const bool typing = fTakesTyping = _TakesTyping();
        fServer->Update([typing](BPrivate::WindowTraits& traits) {
            traits.visible = true;
            traits.takesTyping = typing;
        });
        _Invalidate(Bounds());
    }
    if (!fStarted) {
        fStarted = true;
        _SchedulePulse();
        Run();
    }
}

void BWindow::Hide()
{
    Locked locked(this);
    if (!locked)
        return;
    if (++fShowLevel == 1) {
        fServer->Update([](BPrivate::WindowTraits& traits) { traits.visible = false; });
        Activate(false);
    }
}

bool BWindow::IsHidden() const
{
    return fShowLevel > 0;
}

// #pragma mark - activation

void BWindow::Activate(bool active)
{
    BMessenger previous;
    {
        std::lock_guard<std::mutex> guard(sActiveLock);
        if (active == (sActive == this))
            return;
        if (active) {
            previous = sActiveMessenger;
            sActive = this;
            sActiveMessenger = BMessenger(this);
        } else {
            sActive = NULL;
            sActiveMessenger = BMessenger();
        }
    }
    if (previous.IsValid()) {
        BMessage message(B_WINDOW_ACTIVATED);
        message.AddBool("active", false);
        previous.SendMessage(&message);
    }
    BMessage message(B_WINDOW_ACTIVATED);
    message.AddBool("active", active);
    PostMessage(&message, this);
    if (active && !IsHidden())
        fServer->Raise();
}

bool BWindow::IsActive() const
{
    std::lock_guard<std::mutex> guard(sActiveLock);
    return sActive == this;
}

void BWindow::_HandleActivation(BMessage* message)
{
    bool active = false;
    message->FindBool("active", &active);
    bool native = false;
    if (message->FindBool("be:native", &native) == B_OK && native) {
        // The desktop's focus moved to or away from this window: follow it in the model.
        if (active != IsActive())
            Activate(active);
        return;
    }
    // The changes are posted and may have been overtaken by later ones: the hooks hear the state
    // as it is now, once per change (an icon told it was left after the pointer came back
    // shrank under it).
    active = IsActive();
    if (active == fReportedActive)
        return;
    fReportedActive = active;
    WindowActivated(active);
    ForEachView(fTopView, [this, active](BView* view) {
        if (view != fTopView)
            view->WindowActivated(active);
    });
}

// #pragma mark - geometry

void BWindow::MoveBy(float dx, float dy)
{
    Locked locked(this);
    if (locked)
        MoveTo(fState.frame.left + dx, fState.frame.top + dy);
}

void BWindow::MoveTo(BPoint point)
{
    MoveTo(point.x, point.y);
}

void BWindow::MoveTo(float x, float y)
{
    Locked locked(this);
    if (!locked || (x == fState.frame.left && y == fState.frame.top))
        return;
    BRect frame = fState.frame;
    frame.OffsetTo(x, y);
    {
        std::lock_guard<std::mutex> guard(fStateLock);
        fState.frame = frame;
    }
    fServer->Update([frame](BPrivate::WindowTraits& traits) { traits.frame = frame; });
    // One report per burst: the bar moves every icon once per new icon at start-up.
    if (!fMovePosted) {
        fMovePosted = true;
        BMessage message(B_WINDOW_MOVED);
        message.AddPoint("where", frame.LeftTop());
        PostMessage(&message, this);
    }
}

void BWindow::ResizeBy(float dx, float dy)
{
    Locked locked(this);
    if (locked)
        ResizeTo(fState.frame.Width() + dx, fState.frame.Height() + dy);
}

void BWindow::ResizeTo(float width, float height)
{
    Locked locked(this);
    width = std::max(width, 0.0f);
    height = std::max(height, 0.0f);
    if (!locked || (width == fState.frame.Width() && height == fState.frame.Height()))
        return;
    BRect frame = fState.frame;
    frame.right = frame.left + width;
    frame.bottom = frame.top + height;
    {
        std::lock_guard<std::mutex> guard(fStateLock);
        fState.frame = frame;
    }
    fTopView->ResizeTo(width, height);
    const PixelBox box = ContentPixels(frame);
    fBuffer->Resize(box.width, box.height, _BackgroundPixel());
    _Invalidate(Bounds());
    fServer->Update([frame](BPrivate::WindowTraits& traits) { traits.frame = frame; });
    if (!fResizePosted) {
        fResizePosted = true;
        BMessage message(B_WINDOW_RESIZED);
        message.AddFloat("width", width);
        message.AddFloat("height", height);
        PostMessage(&message, this);
    }
}

BRect BWindow::Frame() const
{
    std::lock_guard<std::mutex> guard(fStateLock);
    return fState.frame;
}

BRect BWindow::Bounds() const
{
    std::lock_guard<std::mutex> guard(fStateLock);
    return BRect(0, 0, fState.frame.Width(), fState.frame.Height());
}

// The size now, not the one the message was posted with: later resizes posted nothing.
void BWindow::_HandleResized()
{
    fResizePosted = false;
    const float width = fState.frame.Width();
    const float height = fState.frame.Height();
    if (width == fReportedWidth && height == fReportedHeight)
        return;
    fReportedWidth = width;
    fReportedHeight = height;
    FrameResized(width, height);
}

void BWindow::_HandleServerFrame(BMessage* message)
{
    BRect frame;
    if (message->FindRect("frame", &frame) != B_OK)
        return;
    MoveTo(frame.LeftTop());
    ResizeTo(frame.Width(), frame.Height());
}

// #pragma mark - state

void BWindow::SetTitle(const char* title)
{
    Locked locked(this);
    if (!locked)
        return;
    std::string text = title != NULL ? title : "";
    {
        std::lock_guard<std::mutex> guard(fStateLock);
        fState.title = text;
    }
    SetName(text.c_str());
    fServer->Update([text](BPrivate::WindowTraits& traits) { traits.title = text; });
}

const char* BWindow::Title() const
{
    return fState.title.c_str();
}

status_t BWindow::SetLook(window_look look)
{
    if (!IsKnownLook(look))
        return B_BAD_VALUE;
    Locked locked(this);
    if (!locked)
        return B_ERROR;
    {
        std::lock_guard<std::mutex> guard(fStateLock);
        fState.look = look;
    }
    fServer->Update([look](BPrivate::WindowTraits& traits) { traits.look = look; });
    return B_OK;
}

window_look BWindow::Look() const
{
    std::lock_guard<std::mutex> guard(fStateLock);
    return fState.look;
}

status_t BWindow::SetFeel(window_feel feel)
{
    if (!IsKnownFeel(feel))
        return B_BAD_VALUE;
    Locked locked(this);
    if (!locked)
        return B_ERROR;
    {
        std::lock_guard<std::mutex> guard(fStateLock);
        fState.feel = feel;
    }
    fServer->Update([feel](BPrivate::WindowTraits& traits) { traits.feel = feel; });
    return B_OK;
}

window_feel BWindow::Feel() const
{
    std::lock_guard<std::mutex> guard(fStateLock);
    return fState.feel;
}

status_t BWindow::SetType(window_type type)
{
    Locked locked(this);
    if (!locked)
        return B_ERROR;
    {
        std::lock_guard<std::mutex> guard(fStateLock);
        fState.type = type;
    }
    SetLook(LookOf(type));
    return SetFeel(FeelOf(type));
}

window_type BWindow::Type() const
{
    std::lock_guard<std::mutex> guard(fStateLock);
    return fState.type;
}

status_t BWindow::SetFlags(uint32 flags)
{
    Locked locked(this);
    if (!locked)
        return B_ERROR;
    {
        std::lock_guard<std::mutex> guard(fStateLock);
        fState.flags = flags;
    }
    const bool typing = fTakesTyping = _TakesTyping();
    fServer->Update([flags, typing](BPrivate::WindowTraits& traits) {
        traits.flags = flags;
        traits.takesTyping = typing;
    });
    return B_OK;
}

uint32 BWindow::Flags() const
{
    std::lock_guard<std::mutex> guard(fStateLock);
    return fState.flags;
}

void BWindow::SetWorkspaces(uint32 workspaces)
{
    Locked locked(this);
    if (!locked || workspaces == fState.workspaces)
        return;
    const uint32 old = fState.workspaces;
    {
        std::lock_guard<std::mutex> guard(fStateLock);
        fState.workspaces = workspaces;
    }
    fServer->Update([workspaces](BPrivate::WindowTraits& traits) {
        traits.workspaces = workspaces;
    });
    BMessage message(B_WORKSPACES_CHANGED);
    message.AddInt32("old", int32(old));
    message.AddInt32("new", int32(workspaces));
    PostMessage(&message, this);
}

uint32 BWindow::Workspaces() const
{
    std::lock_guard<std::mutex> guard(fStateLock);
    return fState.workspaces;
}

void BWindow::SetWindowColor(rgb_color color)
{
    Locked locked(this);
    if (!locked)
        return;
    {
        std::lock_guard<std::mutex> guard(fStateLock);
        fState.windowColor = color;
    }
    _Invalidate(Bounds());
}

rgb_color BWindow::WindowColor() const
{
    std::lock_guard<std::mutex> guard(fStateLock);
    return fState.windowColor;
}

uint32 BWindow::_BackgroundPixel() const
{
    // Transparent: the desktop shows through where nothing is drawn (black without a compositor).
    if (fState.windowColor == B_TRANSPARENT_32_BIT)
        return 0x00000000;
    return 0xFF000000 | uint32(fState.windowColor.red) << 16 | uint32(fState.windowColor.green) << 8
        | fState.windowColor.blue;
}

// #pragma mark - views

void BWindow::AddChild(BView* child, BView* before)
{
    Locked locked(this);
    if (!locked)
        return;
    fTopView->AddChild(child, before);
    _ViewFlagsChanged();
}

bool BWindow::RemoveChild(BView* child)
{
    Locked locked(this);
    if (!locked)
        return false;
    bool removed = fTopView->RemoveChild(child);
    _ViewFlagsChanged();
    return removed;
}

int32 BWindow::CountChildren() const
{
    return fTopView->CountChildren();
}

BView* BWindow::ChildAt(int32 index) const
{
    return fTopView->ChildAt(index);
}

BView* BWindow::FindView(const char* name) const
{
    for (int32 i = 0; BView* child = fTopView->ChildAt(i); i++)
        if (BView* found = child->FindView(name))
            return found;
    return NULL;
}

BView* BWindow::FindView(BPoint point) const
{
    return _ViewAt(point);
}

BView* BWindow::_ViewAt(BPoint windowPoint) const
{
    for (int32 i = fTopView->CountChildren() - 1; i >= 0; i--)
        if (BView* hit = fTopView->ChildAt(i)->_ViewAt(windowPoint))
            return hit;
    return NULL;
}

BView* BWindow::CurrentFocus() const
{
    std::lock_guard<std::mutex> guard(fStateLock);
    return fState.focus;
}

void BWindow::_SetFocus(BView* view)
{
    std::lock_guard<std::mutex> guard(fStateLock);
    fState.focus = view;
}

bool BWindow::_HasView(const BView* view) const
{
    bool found = false;
    ForEachView(fTopView, [&found, view](BView* v) { found = found || v == view; });
    return found;
}

void BWindow::_ViewRemoved(BView* view)
{
    if (fState.focus == view)
        _SetFocus(NULL);
    if (fMouseView == view)
        fMouseView = NULL;
    if (fGrabView == view)
        fGrabView = NULL;
}

// Windows that take typing are the ones with a navigable view; the others never take the
// desktop's keyboard focus.
bool BWindow::_TakesTyping() const
{
    if ((fState.flags & B_AVOID_FOCUS) != 0)
        return false;
    bool navigable = false;
    ForEachView(fTopView, [&navigable](BView* view) {
        navigable = navigable || (view->Flags() & (B_NAVIGABLE | B_NAVIGABLE_JUMP)) != 0;
    });
    return navigable;
}

void BWindow::_ViewFlagsChanged()
{
    const bool typing = _TakesTyping();
    if (typing == fTakesTyping)
        return;
    fTakesTyping = typing;
    fServer->Update([typing](BPrivate::WindowTraits& traits) { traits.takesTyping = typing; });
}

void BWindow::_PostFrameCheck()
{
    if (fFrameCheckPosted)
        return;
    fFrameCheckPosted = true;
    PostMessage(B_VIEW_RESIZED, this);
}

void BWindow::_CheckViewFrames(BView* view)
{
    if (view != fTopView && (view->Flags() & B_FRAME_EVENTS) != 0) {
        const BRect frame = view->Frame();
        if (frame.LeftTop() != view->fReportedPosition) {
            view->fReportedPosition = frame.LeftTop();
            view->FrameMoved(frame.LeftTop());
        }
        if (frame.Width() != view->fReportedWidth || frame.Height() != view->fReportedHeight) {
            view->fReportedWidth = frame.Width();
            view->fReportedHeight = frame.Height();
            view->FrameResized(frame.Width(), frame.Height());
        }
    }
    for (int32 i = 0; BView* child = view->ChildAt(i); i++)
        _CheckViewFrames(child);
}

// #pragma mark - shape

status_t BWindow::ClipWindowToPicture(BPicture* picture, BPoint offset, uint32)
{
    if (picture == NULL)
        return B_BAD_VALUE;
    Locked locked(this);
    if (!locked)
        return B_ERROR;
    // The shape is what the picture paints and stays so when the window grows later: the mask
    // reaches as far as the picture's shapes and bitmaps do (up to 4096 pixels), not only to the
    // window's size now.
    const PixelBox box = ContentPixels(fState.frame);
    int32 width = box.width;
    int32 height = box.height;
    const int32 kLargestShape = 4096;
    for (const BPrivate::DrawOp& op : BPrivate::PictureDataOf(*picture).ops) {
        if (op.kind == BPrivate::OpKind::DrawString || op.kind == BPrivate::OpKind::StrokeLine)
            continue;
        width = std::max(width, std::min(PixelCoord(op.rect.right + offset.x) + 1, kLargestShape));
        height =
            std::max(height, std::min(PixelCoord(op.rect.bottom + offset.y) + 1, kLargestShape));
    }
    BPrivate::ShapeMask mask =
        BPrivate::RenderPictureMask(BPrivate::PictureDataOf(*picture), offset, width, height);
    auto shape =
        std::make_shared<const std::vector<BPrivate::MaskRect>>(BPrivate::MaskRectangles(mask));
    fServer->Update([shape](BPrivate::WindowTraits& traits) { traits.shape = shape; });
    return B_OK;
}

// #pragma mark - conversions

BPoint BWindow::ConvertToScreen(BPoint point) const
{
    return point + Frame().LeftTop();
}

void BWindow::ConvertToScreen(BPoint* point) const
{
    *point = ConvertToScreen(*point);
}

BRect BWindow::ConvertToScreen(BRect rect) const
{
    BRect frame = Frame();
    return rect.OffsetByCopy(frame.left, frame.top);
}

void BWindow::ConvertToScreen(BRect* rect) const
{
    *rect = ConvertToScreen(*rect);
}

BPoint BWindow::ConvertFromScreen(BPoint point) const
{
    return point - Frame().LeftTop();
}

void BWindow::ConvertFromScreen(BPoint* point) const
{
    *point = ConvertFromScreen(*point);
}

BRect BWindow::ConvertFromScreen(BRect rect) const
{
    BRect frame = Frame();
    return rect.OffsetByCopy(-frame.left, -frame.top);
}

void BWindow::ConvertFromScreen(BRect* rect) const
{
    *rect = ConvertFromScreen(*rect);
}

// #pragma mark - updates and frames

// A window clipped to a picture takes input over its whole content, holes too (the server keeps
// an input-only window under it), so only the frame counts here.
bool BWindow::_Covers(BPoint where) const
{
    const PixelBox box = ContentPixels(fState.frame);
    const int32 x = PixelCoord(where.x);
    const int32 y = PixelCoord(where.y);
    return x >= 0 && y >= 0 && x < box.width && y < box.height;
}

BPrivate::FrameBuffer* BWindow::_FrameBuffer()
{
    return fBuffer.get();
}

void BWindow::_MarkDirty(BRect windowRect)
{
    if (!windowRect.IsValid())
        return;
    fDirtyRect = fDirtyRect.IsValid() ? fDirtyRect | windowRect : windowRect;
}

void BWindow::_Invalidate(BRect windowRect)
{
    if (!windowRect.IsValid())
        return;
    fUpdateRect = fUpdateRect.IsValid() ? fUpdateRect | windowRect : windowRect;
    if (!fUpdatePosted) {
        fUpdatePosted = true;
        PostMessage(BPrivate::kMsgUpdate, this);
    }
}

void BWindow::UpdateIfNeeded()
{
    Locked locked(this);
    if (locked && fUpdateRect.IsValid())
        _Update();
}

bool BWindow::NeedsUpdate() const
{
    return fUpdateRect.IsValid();
}

void BWindow::_Update()
{
    fUpdatePosted = false;
    const BRect rect = fUpdateRect & Bounds();
    fUpdateRect = BRect();
    if (!rect.IsValid())
        return;
    // Erase to the window colour, then let every drawing view paint over it, parents first.
    BPrivate::FrameBuffer& buffer = *fBuffer;
    const int32 left = std::max<int32>(PixelCoord(rect.left), 0);
    const int32 top = std::max<int32>(PixelCoord(rect.top), 0);
    const int32 right = std::min<int32>(PixelCoord(rect.right), buffer.Width() - 1);
    const int32 bottom = std::min<int32>(PixelCoord(rect.bottom), buffer.Height() - 1);
    const uint32 background = _BackgroundPixel();
    for (int32 y = top; y <= bottom; y++)
        std::fill_n(buffer.Bits() + size_t(y) * size_t(buffer.Width()) + left,
            std::max<int32>(right - left + 1, 0), background);
    _MarkDirty(rect);
    _DrawTree(fTopView, rect);
    _Present();
}

void BWindow::_DrawTree(BView* view, BRect updateRect)
{
    if (view->fHidden)
        return;
    if (view != fTopView && (view->Flags() & B_WILL_DRAW) != 0) {
        const BRect clip = view->_ClipInWindow() & updateRect;
        if (clip.IsValid()) {
            const BPoint offset = view->_WindowOffset();
            if (view->ViewColor() != B_TRANSPARENT_COLOR) {
                // Erase through the painter's own path so view colours honour the clip.
                const rgb_color high = view->HighColor();
                const drawing_mode mode = view->DrawingMode();
                BPicture* recording = view->fState.picture;
                view->fState.picture = NULL;
                view->SetHighColor(view->ViewColor());
                view->SetDrawingMode(B_OP_COPY);
                view->FillRect(clip.OffsetByCopy(-offset.x, -offset.y));
                view->SetHighColor(high);
                view->SetDrawingMode(mode);
                view->fState.picture = recording;
            }
            view->Draw(clip.OffsetByCopy(-offset.x, -offset.y));
        }
    }
    for (int32 i = 0; BView* child = view->ChildAt(i); i++)
        _DrawTree(child, updateRect);
}

void BWindow::_Present() const
{
    if (!fDirtyRect.IsValid())
        return;
    fDirtyRect = BRect();
    fServer->Present(*fBuffer);
}

// The changes this thread made under the lock reach the display server together, so the X
// server never shows half of them (a new look at the old size, say). What another thread drew
// meanwhile is presented now, as the window's own thread presents after each message.
void BWindow::LockReleasing()
{
    if (fStarted && find_thread(NULL) != Thread())
        _Present();
    fServer->Commit();
}

void BWindow::Flush() const
{
    Locked locked(this);
    if (locked)
        _Present();
}

void BWindow::Sync() const
{
    // Drawing is finished when the call returns: the frame goes to the server, which shows it
    // without waiting for anyone. Waiting here for the main thread could deadlock, since
    // application code there may be waiting for this window's lock.
    Flush();
}

// #pragma mark - pulse

void BWindow::SetPulseRate(bigtime_t rate)
{
    Locked locked(this);
    if (!locked)
        return;
    {
        std::lock_guard<std::mutex> guard(fStateLock);
        fState.pulseRate = std::max<bigtime_t>(rate, 0);
    }
    if (fStarted)
        _SchedulePulse();
}

bigtime_t BWindow::PulseRate() const
{
    std::lock_guard<std::mutex> guard(fStateLock);
    return fState.pulseRate;
}

void BWindow::_SchedulePulse()
{
    bool needed = false;
    ForEachView(fTopView, [this, &needed](BView* view) {
        needed = needed || (view != fTopView && (view->Flags() & B_PULSE_NEEDED) != 0);
    });
    _SetPulsing(needed && fState.pulseRate > 0);
    if (!fPulsing) {
        SetWakeUpTime(B_INFINITE_TIMEOUT);
        return;
    }
    fNextPulse = _NextBeat(system_time() + fState.pulseRate);
    SetWakeUpTime(fNextPulse);
}

void BWindow::_SetPulsing(bool pulsing)
{
    if (pulsing != fPulsing)
        EventLoop::PulsingWindows(pulsing ? 1 : -1);
    fPulsing = pulsing;
}

// A view that needs the pulse came into the window or asked for it: a window without one does
// not wake for pulses.
void BWindow::_PulseNeeded()
{
    if (fStarted && !fPulsing)
        _SchedulePulse();
}

// Beats lie on one grid of the system clock for every window of a rate, so windows that pulse
// together share the server's answers (the pointer) and wake the machine once per beat.
bigtime_t BWindow::_NextBeat(bigtime_t notBefore) const
{
    return (notBefore + fState.pulseRate - 1) / fState.pulseRate * fState.pulseRate;
}

void BWindow::WakeUpTimeReached()
{
    if (!fPulsing)
        return;
    fPulseBeat = fNextPulse;
    fPulseAskedPointer = false;
    EventLoop::FlushForBeat(fPulseBeat);
    const bool pulsed = _Pulse(fTopView);
    fPulseBeat = -1;
    if (!pulsed) {
        // Its last view that needed the pulse has gone or stopped asking.
        _SetPulsing(false);
        return;
    }
    _Present();
    // Keep to the rate's grid; skip the beats a long message made us miss.
    const bigtime_t now = system_time();
    fNextPulse += fState.pulseRate;
    if (fNextPulse <= now)
        fNextPulse = _NextBeat(now + 1);
    // The windows of a beat would wake together, one would ask the server for the pointer and
    // the others sleep again until it answered: one window that asks wakes on the beat, the
    // others that ask a moment later, and each wakes once.
    const bool follows = fPulseAskedPointer && !BPrivate::ClaimBeat(fNextPulse);
    SetWakeUpTime(follows ? fNextPulse + BPrivate::kBeatFollowDelay : fNextPulse);
    BPrivate::RestAfterPulse();
}

// True when a view needed the pulse.
bool BWindow::_Pulse(BView* view)
{
    bool pulsed = false;
    if (view != fTopView && (view->Flags() & B_PULSE_NEEDED) != 0) {
        view->Pulse();
        pulsed = true;
    }
    for (int32 i = 0; BView* child = view->ChildAt(i); i++)
        pulsed = _Pulse(child) || pulsed;
    return pulsed;
}

// #pragma mark - messages

void BWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
    BPrivate::LeaveRest();
    if (handler != this) {
        BLooper::DispatchMessage(message, handler);
        _Present();
        return;
    }
    switch (message->what) {
        case B_MOUSE_DOWN:
        case B_MOUSE_UP:
        case B_MOUSE_MOVED:
            _HandleMouse(message);
            break;
        case B_KEY_DOWN:
        case B_KEY_UP:
            _HandleKey(message);
            break;
        case B_WINDOW_ACTIVATED:
            _HandleActivation(message);
            break;
        case B_WINDOW_MOVED: {
            // The position now, as for a resize.
            fMovePosted = false;
            const BPoint where = fState.frame.LeftTop();
            if (where != fReportedPosition) {
                fReportedPosition = where;
                FrameMoved(where);
            }
            break;
        }
        case B_WINDOW_RESIZED:
            _HandleResized();
            break;
        case B_VIEW_RESIZED:
            fFrameCheckPosted = false;
            _CheckViewFrames(fTopView);
            break;
        case BPrivate::kMsgUpdate:
            _Update();
            break;
        case BPrivate::kMsgServerFrame:
            _HandleServerFrame(message);
            break;
        case B_SCREEN_CHANGED: {
            BRect frame;
            int32 mode = B_RGB32;
            message->FindRect("frame", &frame);
            message->FindInt32("mode", &mode);
            ScreenChanged(frame, color_space(mode));
            break;
        }
        case B_WORKSPACE_ACTIVATED: {
            int32 workspace = 0;
            bool active = false;
            message->FindInt32("workspace", &workspace);
            message->FindBool("active", &active);
            WorkspaceActivated(workspace, active);
            break;
        }
        case B_WORKSPACES_CHANGED: {
            int32 oldSet = 0;
            int32 newSet = 0;
            message->FindInt32("old", &oldSet);
            message->FindInt32("new", &newSet);
            WorkspacesChanged(uint32(oldSet), uint32(newSet));
            break;
        }
        case B_QUIT_REQUESTED:
            // May delete the window: nothing of it is touched afterwards.
            BLooper::DispatchMessage(message, handler);
            return;
        default:
            BLooper::DispatchMessage(message, handler);
            break;
    }
    _Present();
}

void BWindow::MessageReceived(BMessage* message)
{
    BLooper::MessageReceived(message);
}

void BWindow::_HandleMouse(BMessage* message)
{
    // The client's frame is the truth: the native window may still lag behind a move, so the
    // pointer's place comes from its screen position.
    BPoint screen;
    if (message->FindPoint("screen_where", &screen) != B_OK)
        return;
    const BPoint where = ConvertFromScreen(screen);
    message->RemoveName("where");
    message->AddPoint("where", where);
    int32 buttons = 0;
    message->FindInt32("buttons", &buttons);
    // Growing, moving or reshaping a window under a resting pointer makes X report a leave;
    // only a pointer that is off the window as it is now has left.
    bool left = false;
    message->FindBool("be:left", &left);
    if (left)
        left = !_Covers(where);

    auto local = [where](BView* view) { return where - view->_WindowOffset(); };
    auto viewWhere = [message, &local](BView* view) {
        message->RemoveName("be:view_where");
        message->AddPoint("be:view_where", local(view));
    };

    switch (message->what) {
        case B_MOUSE_MOVED: {
            BView* hit = left ? NULL : _ViewAt(where);
            BView* old = fMouseView;
            fMouseView = hit;
            std::vector<BView*> outside;
            ForEachView(fTopView, [&](BView* view) {
                if (view != hit && view != old && view != fTopView
                    && (view == fGrabView || (view->fEventMask & B_POINTER_EVENTS) != 0))
                    outside.push_back(view);
            });
            if (old != hit && old != NULL) {
                viewWhere(old);
                old->MouseMoved(local(old), B_EXITED_VIEW, NULL);
            }
            if (hit != NULL && _HasView(hit)) {
                viewWhere(hit);
                hit->MouseMoved(local(hit), old != hit ? B_ENTERED_VIEW : B_INSIDE_VIEW, NULL);
            }
            for (BView* view : outside) {
                if (!_HasView(view))
                    continue;
                viewWhere(view);
                view->MouseMoved(local(view), B_OUTSIDE_VIEW, NULL);
            }
            break;
        }
        case B_MOUSE_DOWN: {
            Activate(true);
            if (fTakesTyping)
                fServer->Focus();
            BView* hit = _ViewAt(where);
            if (hit != NULL) {
                fGrabView = hit;
                viewWhere(hit);
                hit->MouseDown(local(hit));
            }
            break;
        }
        case B_MOUSE_UP: {
            BView* target = fGrabView != NULL ? fGrabView : _ViewAt(where);
            if (buttons == 0) {
                fGrabView = NULL;
                ForEachView(fTopView, [](BView* view) {
                    if (view->fMouseMaskUntilUp) {
                        view->fEventMask = 0;
                        view->fMouseMaskUntilUp = false;
                    }
                });
            }
            if (target != NULL && _HasView(target)) {
                viewWhere(target);
                target->MouseUp(local(target));
            }
            break;
        }
    }
}

void BWindow::_HandleKey(BMessage* message)
{
    const char* bytes = NULL;
    if (fState.focus == NULL || message->FindString("bytes", &bytes) != B_OK || bytes == NULL)
        return;
    const int32 length = int32(strlen(bytes));
    if (message->what == B_KEY_DOWN)
        fState.focus->KeyDown(bytes, length);
    else
        fState.focus->KeyUp(bytes, length);
}

// #pragma mark - default hooks

void BWindow::FrameMoved(BPoint) {}
void BWindow::FrameResized(float, float) {}
void BWindow::WorkspacesChanged(uint32, uint32) {}
void BWindow::WorkspaceActivated(int32, bool) {}
void BWindow::ScreenChanged(BRect, color_space) {}
void BWindow::WindowActivated(bool) {}
