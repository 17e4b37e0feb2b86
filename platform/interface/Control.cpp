// BControl: label, value, enabled state and invocation shared by the drawn controls.
#include <interface/Control.h>

#include <vector>

#include <app/Message.h>
#include <interface/ControlLook.h>
#include <interface/Window.h>
#include <kernel/OS.h>

namespace {

// The window's navigable views, depth first in the order of the view tree.
void CollectNavigable(BView* view, std::vector<BView*>* views)
{
    // Returning here skips the whole subtree, so the children of a hidden view are not collected
    // either. A visible view without B_NAVIGABLE is left out itself, but its children are still
    // searched.
    if (view->IsHidden())
        return;
    if ((view->Flags() & B_NAVIGABLE) != 0)
        views->push_back(view);
    for (int32 i = 0; i < view->CountChildren(); i++)
        CollectNavigable(view->ChildAt(i), views);
}

}  // namespace

BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message,
    uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags),
      BInvoker(message, NULL),
      fLabel(label != NULL ? label : ""),
      fValue(B_CONTROL_OFF),
      fEnabled(true),
      fTracking(false)
{
}

BControl::~BControl() {}

void BControl::SetLabel(const char* label)
{
    fLabel = label != NULL ? label : "";
    Invalidate();
}

const char* BControl::Label() const
{
    return fLabel.c_str();
}

void BControl::SetValue(int32 value)
{
    // The exchange returns the old value, so storing and comparing are one atomic step. Setting
    // the same value again, as a button does on each mouse move while tracking, causes no redraw.
    if (fValue.exchange(value) != value)
        Invalidate();
}

int32 BControl::Value() const
{
    return fValue.load();
}

void BControl::SetValueNoUpdate(int32 value)
{
    fValue.store(value);
}

void BControl::SetEnabled(bool enabled)
{
    if (fEnabled.exchange(enabled) != enabled)
        Invalidate();
}

bool BControl::IsEnabled() const
{
    return fEnabled.load();
}

status_t BControl::Invoke(BMessage* message)
{
    // A message passed in takes precedence over the control's own. With neither, nothing is sent
    // and the caller gets B_BAD_VALUE.
    BMessage* source = message != NULL ? message : Message();
    if (source == NULL)
        return B_BAD_VALUE;
    // The fields are added to a copy because BMessage appends values under an existing name;
    // adding them to the stored message would pile up another "when" with each invocation.
    BMessage copy(*source);
    copy.AddInt64("when", system_time());
    copy.AddPointer("source", this);
    copy.AddInt32("be:value", Value());
    return BInvoker::Invoke(&copy);
}

void BControl::AttachedToWindow()
{
    SetViewColor(BPrivate::ColorBehind(this));
    SetLowColor(ViewColor());
    // A valid target set before attachment is kept; only an invalid one is replaced by the window.
    if (!Messenger().IsValid())
        SetTarget(Window());
}

void BControl::MakeFocus(bool focused)
{
    BView::MakeFocus(focused);
    // Also when the focus has already moved on: the view that takes it tells the old one after.
    Invalidate();
}

void BControl::KeyDown(const char* bytes, int32 numBytes)
{
    // Only a lone Tab in an attached control is handled here, so derived controls must pass on the
    // keys they don't use or focus navigation stops at them.
    if (numBytes != 1 || bytes[0] != B_TAB || Window() == NULL) {
        BView::KeyDown(bytes, numBytes);
        return;
    }
    std::vector<BView*> views;
    // The list is rebuilt for each Tab, so views that were added, removed or hidden since the last
    // one are accounted for.
    for (int32 i = 0; i < Window()->CountChildren(); i++)
        CollectNavigable(Window()->ChildAt(i), &views);
    const int32 count = int32(views.size());
    int32 index = 0;
    while (index < count && views[size_t(index)] != this)
        index++;
    // An index equal to count means this control isn't in the list, for example because it lacks
    // B_NAVIGABLE.
    if (count < 2 || index == count)
        return;
    // Going back is written as count - 1 steps forward, which keeps the remainder from turning
    // negative. With 4 views, Shift+Tab from index 0 gives (0 + 3) % 4 = 3, and Tab from 3 gives
    // (3 + 1) % 4 = 0.
    const int32 step = (modifiers() & B_SHIFT_KEY) != 0 ? count - 1 : 1;
    views[size_t((index + step) % count)]->MakeFocus(true);
}

bool BControl::IsTracking() const
{
    return fTracking;
}

void BControl::SetTracking(bool tracking)
{
    fTracking = tracking;
}

rgb_color BControl::BackgroundColor() const
{
    return BPrivate::ColorBehind(this);
}

rgb_color BControl::TextColor() const
{
    return IsEnabled() ? BPrivate::kTextColor : BPrivate::kDisabledTextColor;
}

void BControl::DrawFocusFrame(BRect rect)
{
    if (!IsFocus() || !IsEnabled())
        return;
    SetHighColor(BPrivate::kFocusColor);
    StrokeRect(rect);
}

void BControl::TakeFocusOnClick()
{
    // The focus check avoids a needless redraw, since MakeFocus invalidates the control each time.
    if ((Flags() & B_NAVIGABLE) != 0 && !IsFocus())
        MakeFocus(true);
}
