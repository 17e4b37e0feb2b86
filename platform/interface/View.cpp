// BView: the view tree, geometry and resizing modes, coordinate conversions, focus, the mouse
// and invalidation. The drawing calls live in ViewDrawing.cpp.
#include <interface/View.h>

#include <algorithm>
#include <cstring>

#include <app/Message.h>
#include <app/AppDefs.h>
#include <interface/Window.h>
#include <server/InputState.h>
#include <server/NativeGeometry.h>

namespace {

// How far an edge moves when the parent grows by `delta`, under one rule of a resizing mode.
float EdgeShift(uint32 rule, float delta, uint32 farSide)
{
    // With a parent growing by 10, an edge tied to the far side moves 10, a centred one 5, and one
    // under another rule stays. If both edges move alike the view keeps its size; if only the far
    // one moves, it stretches.
    if (rule == farSide)
        return delta;
    if (rule == _VIEW_CENTER_)
        return delta / 2;
    return 0;
}

bool IsMouseMessage(uint32 what)
{
    return what == B_MOUSE_DOWN || what == B_MOUSE_UP || what == B_MOUSE_MOVED;
}

}  // namespace

// The last-reported size and position start at the given frame, and _Attach sets them again
// because the frame may change before then.
BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BHandler(name),
      fFrame(frame),
      fResizingMode(resizingMode),
      fFlags(flags),
      fViewColor({255, 255, 255, 255}),
      fReportedWidth(frame.Width()),
      fReportedHeight(frame.Height()),
      fReportedPosition(frame.LeftTop())
{
}

BView::~BView()
{
    // Unlinks first so the parent keeps no pointer to a deleted view. The derived part is already
    // destroyed here, so a detach started from this point would not reach its DetachedFromWindow
    // override; that is why a view has to be removed from its window before deletion.
    if (fParent != NULL)
        fParent->RemoveChild(this);
    // Each child is unlinked before it is deleted, so its own destructor finds no parent and does
    // not reach back into this list.
    while (!fChildren.empty()) {
        BView* child = fChildren.back();
        RemoveChild(child);
        delete child;
    }
}

void BView::AttachedToWindow() {}
void BView::AllAttached() {}
void BView::DetachedFromWindow() {}
void BView::AllDetached() {}
void BView::Draw(BRect) {}
void BView::MouseDown(BPoint) {}
void BView::MouseUp(BPoint) {}
void BView::MouseMoved(BPoint, uint32, const BMessage*) {}
void BView::KeyDown(const char*, int32) {}
void BView::KeyUp(const char*, int32) {}
void BView::Pulse() {}
void BView::FrameMoved(BPoint) {}
void BView::FrameResized(float, float) {}
void BView::WindowActivated(bool) {}

void BView::MessageReceived(BMessage* message)
{
    BHandler::MessageReceived(message);
}

// The default preference is the present size, so ResizeToPreferred changes nothing unless a
// subclass overrides this. Either pointer may be NULL.
void BView::GetPreferredSize(float* width, float* height)
{
    if (width != NULL)
        *width = fFrame.Width();
    if (height != NULL)
        *height = fFrame.Height();
}

void BView::ResizeToPreferred()
{
    float width = 0;
    float height = 0;
    GetPreferredSize(&width, &height);
    ResizeTo(width, height);
}

// #pragma mark - tree

void BView::AddChild(BView* child, BView* before)
{
    // A child that already has a parent is refused silently and must be removed from it first. The
    // caller still owns a refused child.
    if (child == NULL || child->fParent != NULL || child == this)
        return;
    // If before is NULL or not a child of this view, find returns end() and the new child is
    // appended.
    auto at = std::find(fChildren.begin(), fChildren.end(), before);
    fChildren.insert(at, child);
    child->fParent = this;
    // Outside a window the child is only linked; it is attached later, when _Attach walks down
    // from an ancestor.
    if (fWindow != NULL) {
        child->_Attach(fWindow);
        child->Invalidate();
    }
}

// Unlinks the child without deleting it, so ownership passes back to the caller. Returns false for
// a view that is not a direct child.
bool BView::RemoveChild(BView* child)
{
    if (child == NULL || child->fParent != this)
        return false;
    if (fWindow != NULL) {
        Invalidate(child->fFrame);
        // Detaching comes before unlinking, so the child's detach hooks can still reach its parent
        // and window.
        child->_Detach();
    }
    fChildren.erase(std::find(fChildren.begin(), fChildren.end(), child));
    child->fParent = NULL;
    return true;
}

bool BView::RemoveSelf()
{
    return fParent != NULL && fParent->RemoveChild(this);
}

int32 BView::CountChildren() const
{
    return int32(fChildren.size());
}

BView* BView::ChildAt(int32 index) const
{
    if (index < 0 || index >= CountChildren())
        return NULL;
    return fChildren[size_t(index)];
}

BView* BView::NextSibling() const
{
    if (fParent == NULL)
        return NULL;
    auto& siblings = fParent->fChildren;
    auto at = std::find(siblings.begin(), siblings.end(), this);
    return at + 1 < siblings.end() ? *(at + 1) : NULL;
}

BView* BView::PreviousSibling() const
{
    if (fParent == NULL)
        return NULL;
    auto& siblings = fParent->fChildren;
    auto at = std::find(siblings.begin(), siblings.end(), this);
    return at != siblings.begin() ? *(at - 1) : NULL;
}

BView* BView::Parent() const
{
    // The window's own top view is nobody's parent as far as its children can tell.
    if (fParent != NULL && fParent->fParent == NULL && fWindow != NULL
        && fParent == fWindow->fTopView)
        return NULL;
    return fParent;
}

BWindow* BView::Window() const
{
    return fWindow;
}

BView* BView::FindView(const char* name) const
{
    if (name == NULL)
        return NULL;
    if (Name() != NULL && strcmp(Name(), name) == 0)
        return const_cast<BView*>(this);
    for (BView* child : fChildren)
        if (BView* found = child->FindView(name))
            return found;
    return NULL;
}

void BView::_Attach(BWindow* window)
{
    // The window pointer and handler registration are set before the hooks run, so
    // AttachedToWindow can already use Window().
    fWindow = window;
    window->AddHandler(this);
    // Takes the current frame as the starting point for frame reports, so moves and resizes made
    // while detached do not count as changes.
    fReportedWidth = fFrame.Width();
    fReportedHeight = fFrame.Height();
    fReportedPosition = fFrame.LeftTop();
    if ((fFlags & B_PULSE_NEEDED) != 0)
        window->_PulseNeeded();
    // Hooks run from the top down for AttachedToWindow and from the bottom up for AllAttached: by
    // the time AllAttached runs, the children have been through both.
    AttachedToWindow();
    for (BView* child : fChildren)
        child->_Attach(window);
    AllAttached();
}

void BView::_Detach()
{
    // Same order as attaching: this view's DetachedFromWindow, then the children, then
    // AllDetached.
    DetachedFromWindow();
    for (BView* child : fChildren)
        child->_Detach();
    AllDetached();
    fWindow->_ViewRemoved(this);
    fWindow->RemoveHandler(this);
    // Cleared last, because both hooks and the two calls above still need the window.
    fWindow = NULL;
}

// #pragma mark - geometry

BRect BView::Bounds() const
{
    // Width and height are right minus left and bottom minus top, so a frame from 10 to 109 gives
    // bounds from 0 to 99.
    return BRect(0, 0, fFrame.Width(), fFrame.Height());
}

BRect BView::Frame() const
{
    return fFrame;
}

void BView::MoveBy(float dh, float dv)
{
    MoveTo(fFrame.left + dh, fFrame.top + dv);
}

void BView::MoveTo(BPoint where)
{
    MoveTo(where.x, where.y);
}

void BView::MoveTo(float x, float y)
{
    // Moving to the same place neither redraws nor asks for a frame check.
    if (x == fFrame.left && y == fFrame.top)
        return;
    // The parent is invalidated at the old frame and again at the new one, so it repaints what the
    // view uncovers as well as what it now covers. The children need no change, since their frames
    // are relative to this view.
    if (fParent != NULL && fWindow != NULL)
        fParent->Invalidate(fFrame);
    fFrame.OffsetTo(x, y);
    if (fParent != NULL && fWindow != NULL)
        fParent->Invalidate(fFrame);
    _NotifyFrameChange();
}

void BView::ResizeBy(float dh, float dv)
{
    ResizeTo(fFrame.Width() + dh, fFrame.Height() + dv);
}

void BView::ResizeTo(float width, float height)
{
    // The differences are taken before the frame changes, because the children are laid out by how
    // much the parent grew, not by its new size.
    float dh = width - fFrame.Width();
    float dv = height - fFrame.Height();
    if (dh == 0 && dv == 0)
        return;
    if (fParent != NULL && fWindow != NULL)
        fParent->Invalidate(fFrame);
    fFrame.right = fFrame.left + width;
    fFrame.bottom = fFrame.top + height;
    // Children get their new frames before this view is invalidated. The window's frame check is
    // requested last, when the whole subtree has settled.
    for (BView* child : fChildren)
        child->_ParentResized(dh, dv);
    if (fWindow != NULL) {
        if (fParent != NULL)
            fParent->Invalidate(fFrame);
        Invalidate();
    }
    _NotifyFrameChange();
}

void BView::_ParentResized(float dh, float dv)
{
    const uint32 mode = fResizingMode;
    BRect frame = fFrame;
    // Each edge has its own four bits in the mode: left from bit 12, top from 8, right from 4,
    // bottom from 0. For a child spanning 10 to 50 in a parent that grows by 20, a fixed left edge
    // and a right edge following the right give 10 to 70.
    frame.left += EdgeShift((mode >> 12) & 0xf, dh, _VIEW_RIGHT_);
    frame.right += EdgeShift((mode >> 4) & 0xf, dh, _VIEW_RIGHT_);
    frame.top += EdgeShift((mode >> 8) & 0xf, dv, _VIEW_BOTTOM_);
    frame.bottom += EdgeShift(mode & 0xf, dv, _VIEW_BOTTOM_);
    if (frame == fFrame)
        return;
    const float childDh = frame.Width() - fFrame.Width();
    const float childDv = frame.Height() - fFrame.Height();
    fFrame = frame;
    // Only a change of size is passed down. A child that merely moved carries its own children
    // along, as their frames are relative to it.
    if (childDh != 0 || childDv != 0)
        for (BView* child : fChildren)
            child->_ParentResized(childDh, childDv);
    Invalidate();
    _NotifyFrameChange();
}

void BView::_NotifyFrameChange()
{
    // FrameMoved and FrameResized are not called from here; the window is asked to check, and only
    // for views that set B_FRAME_EVENTS.
    if (fWindow != NULL && (fFlags & B_FRAME_EVENTS) != 0)
        fWindow->_PostFrameCheck();
}

BPoint BView::_WindowOffset() const
{
    BPoint offset(0, 0);
    // Adds up the frame origins to the root: a view at (10, 20) in a parent at (5, 5), itself in a
    // root at (0, 0), has offset (15, 25).
    for (const BView* view = this; view != NULL; view = view->fParent)
        offset += view->fFrame.LeftTop();
    return offset;
}

void BView::_OriginInWindow(int32* x, int32* y) const
{
    BPoint offset = _WindowOffset();
    *x = BPrivate::PixelCoord(offset.x);
    *y = BPrivate::PixelCoord(offset.y);
}

BRect BView::_ClipInWindow() const
{
    BRect clip = Bounds().OffsetByCopy(_WindowOffset().x, _WindowOffset().y);
    for (const BView* view = this; view != NULL; view = view->fParent) {
        // One hidden view anywhere on the path to the root leaves nothing to paint.
        if (view->fHidden)
            return BRect();
        if (view != this) {
            BPoint at = view->_WindowOffset();
            // Brings each ancestor's bounds into window coordinates before intersecting: a view
            // covering 10 to 109 inside a parent covering 0 to 59 is cut to 10 to 59.
            clip = clip & view->Bounds().OffsetByCopy(at.x, at.y);
        }
    }
    return clip;
}

BView* BView::_ViewAt(BPoint point)
{
    // `point` is in the parent's coordinates.
    if (fHidden || !fFrame.Contains(point))
        return NULL;
    // Children are tested only once the point is inside this view, so a part of a child that
    // sticks out of its parent is never hit.
    BPoint local = point - fFrame.LeftTop();
    // Goes backwards so that, where siblings overlap, the one later in the list gets the point.
    for (auto it = fChildren.rbegin(); it != fChildren.rend(); ++it)
        if (BView* hit = (*it)->_ViewAt(local))
            return hit;
    return this;
}

// #pragma mark - conversions

void BView::ConvertToParent(BPoint* point) const
{
    *point += fFrame.LeftTop();
}

BPoint BView::ConvertToParent(BPoint point) const
{
    return point + fFrame.LeftTop();
}

void BView::ConvertToParent(BRect* rect) const
{
    rect->OffsetBy(fFrame.LeftTop());
}

BRect BView::ConvertToParent(BRect rect) const
{
    return rect.OffsetByCopy(fFrame.left, fFrame.top);
}

void BView::ConvertFromParent(BPoint* point) const
{
    *point -= fFrame.LeftTop();
}

BPoint BView::ConvertFromParent(BPoint point) const
{
    return point - fFrame.LeftTop();
}

void BView::ConvertFromParent(BRect* rect) const
{
    rect->OffsetBy(-fFrame.left, -fFrame.top);
}

BRect BView::ConvertFromParent(BRect rect) const
{
    return rect.OffsetByCopy(-fFrame.left, -fFrame.top);
}

BPoint BView::ConvertToScreen(BPoint point) const
{
    BPoint inWindow = point + _WindowOffset();
    // Without a window the result is relative to the root of the detached tree.
    return fWindow != NULL ? fWindow->ConvertToScreen(inWindow) : inWindow;
}

void BView::ConvertToScreen(BPoint* point) const
{
    *point = ConvertToScreen(*point);
}

BRect BView::ConvertToScreen(BRect rect) const
{
    // The conversion is a pure shift, so the screen position of this view's origin is enough to
    // move the whole rectangle.
    BPoint delta = ConvertToScreen(BPoint(0, 0));
    return rect.OffsetByCopy(delta.x, delta.y);
}

void BView::ConvertToScreen(BRect* rect) const
{
    *rect = ConvertToScreen(*rect);
}

BPoint BView::ConvertFromScreen(BPoint point) const
{
    // Subtracting the origin's screen position undoes ConvertToScreen exactly as it stands now,
    // including its behaviour without a window.
    return point - ConvertToScreen(BPoint(0, 0));
}

void BView::ConvertFromScreen(BPoint* point) const
{
    *point = ConvertFromScreen(*point);
}

BRect BView::ConvertFromScreen(BRect rect) const
{
    BPoint delta = ConvertToScreen(BPoint(0, 0));
    return rect.OffsetByCopy(-delta.x, -delta.y);
}

void BView::ConvertFromScreen(BRect* rect) const
{
    *rect = ConvertFromScreen(*rect);
}

// #pragma mark - flags and state

void BView::SetFlags(uint32 flags)
{
    fFlags = flags;
    if (fWindow != NULL) {
        fWindow->_ViewFlagsChanged();
        if ((flags & B_PULSE_NEEDED) != 0)
            fWindow->_PulseNeeded();
    }
}

uint32 BView::Flags() const
{
    return fFlags;
}

// Changes no frame now; the mode is next read when the parent is resized.
void BView::SetResizingMode(uint32 mode)
{
    fResizingMode = mode;
}

uint32 BView::ResizingMode() const
{
    return fResizingMode;
}

void BView::Hide()
{
    if (fHidden)
        return;
    // Goes through the parent, which has to repaint the area this view leaves.
    if (fParent != NULL)
        fParent->Invalidate(fFrame);
    fHidden = true;
}

void BView::Show()
{
    if (!fHidden)
        return;
    // Must be cleared before Invalidate, since _ClipInWindow yields an empty area for a hidden
    // view and nothing would be redrawn.
    fHidden = false;
    Invalidate();
}

bool BView::IsHidden() const
{
    // A view counts as hidden when any ancestor is, even if its own flag is clear.
    for (const BView* view = this; view != NULL; view = view->fParent)
        if (view->fHidden)
            return true;
    return false;
}

void BView::SetViewColor(rgb_color color)
{
    fViewColor = color;
    Invalidate();
}

void BView::SetViewColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
    SetViewColor(rgb_color{red, green, blue, alpha});
}

rgb_color BView::ViewColor() const
{
    return fViewColor;
}

// #pragma mark - input

void BView::GetMouse(BPoint* location, uint32* buttons, bool checkMessageQueue)
{
    // The mouse message being handled stands for the queue: it is the oldest one not yet
    // consumed, and answering from it keeps a click's buttons even when the button has been
    // released by the time the window gets to it.
    if (checkMessageQueue && fWindow != NULL) {
        BMessage* current = fWindow->CurrentMessage();
        BPoint where;
        if (current != NULL && IsMouseMessage(current->what)
            && current->FindPoint("where", &where) == B_OK) {
            // Stays 0, meaning no buttons held, if the message has no such field.
            int32 held = 0;
            current->FindInt32("buttons", &held);
            if (location != NULL)
                *location = where - _WindowOffset();
            // The message's position is in window coordinates, so only this view's offset is taken
            // off. The pointer queried further down is in screen coordinates and needs the full
            // conversion.
            if (buttons != NULL)
                *buttons = uint32(held);
            return;
        }
    }
    BPoint screen(-1, -1);
    uint32 held = 0;
    // In a pulse, the pointer of that beat: one query serves every window pulsing on it.
    if (fWindow != NULL && fWindow->fPulseBeat >= 0) {
        BPrivate::BeatPointer(fWindow->fPulseBeat, &screen, &held);
        fWindow->fPulseAskedPointer = true;
    } else
        BPrivate::QueryPointer(&screen, &held);
    if (location != NULL)
        *location = ConvertFromScreen(screen);
    if (buttons != NULL)
        *buttons = held;
}

void BView::MakeFocus(bool focus)
{
    if (fWindow == NULL)
        return;
    if (focus) {
        BView* old = fWindow->fState.focus;
        if (old == this)
            return;
        // The new focus is recorded before the old view is told. Its MakeFocus(false) then finds
        // that it no longer has the focus and does not clear the new one; the call still lets an
        // override react to the loss.
        fWindow->_SetFocus(this);
        if (old != NULL)
            old->MakeFocus(false);
    } else if (fWindow->fState.focus == this) {
        // Only the view that holds the focus can give it up, so calling this on another view has
        // no effect.
        fWindow->_SetFocus(NULL);
    }
}

bool BView::IsFocus() const
{
    return fWindow != NULL && fWindow->fState.focus == this;
}

status_t BView::SetEventMask(uint32 mask, uint32)
{
    // Replaces the whole mask, including bits added by SetMouseEventMask, and drops the
    // until-release mark so that the new mask stays.
    fEventMask = mask;
    fMouseMaskUntilUp = false;
    return B_OK;
}

uint32 BView::EventMask()
{
    return fEventMask;
}

status_t BView::SetMouseEventMask(uint32 mask, uint32)
{
    // Adds to the mask already set instead of replacing it, and marks it as lasting until the
    // button is released.
    fEventMask |= mask;
    fMouseMaskUntilUp = true;
    return B_OK;
}

// #pragma mark - updates

void BView::Invalidate(BRect rect)
{
    // While detached there is nothing to update, so setters can call this before the view has a
    // window.
    if (fWindow == NULL || !rect.IsValid())
        return;
    BPoint offset = _WindowOffset();
    // The rectangle is shifted to window coordinates and cut to the visible part, so a caller may
    // pass one larger than the view.
    fWindow->_Invalidate(rect.OffsetByCopy(offset.x, offset.y) & _ClipInWindow());
}

void BView::Invalidate()
{
    Invalidate(Bounds());
}

void BView::Flush() const
{
    if (fWindow != NULL)
        fWindow->Flush();
}

void BView::Sync() const
{
    if (fWindow != NULL)
        fWindow->Sync();
}
