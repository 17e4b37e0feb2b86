// BRadioButton: a round mark and a label; the radio buttons of one parent exclude each other.
#include <interface/RadioButton.h>

#include <interface/ControlLook.h>
#include <interface/Window.h>

using namespace BPrivate;

namespace {

// Draws a round mark with a label and turns clicks and keys into a choice. A press starts
// tracking, movement switches fPressed as the pointer leaves and returns, and a release inside the
// bounds leads to Choose(), as Space and Enter do. Choose() sets the value and then sends the
// message, while SetValue() also clears the siblings but sends nothing. The siblings are looked up
// in the view tree whenever a button is turned on, so no group has to be kept.
constexpr float kMarkSize = 12;  // diameter of the round mark, in pixels

}  // namespace

BRadioButton::BRadioButton(BRect frame, const char* name, const char* label, BMessage* message,
    uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags), fPressed(false)
{
}

BRadioButton::~BRadioButton() {}

void BRadioButton::SetValue(int32 value)
{
    // Any nonzero value counts as on.
    value = value != B_CONTROL_OFF ? B_CONTROL_ON : B_CONTROL_OFF;
    BControl::SetValue(value);
    if (value != B_CONTROL_ON)
        return;

    // The siblings: children of the same parent view, or top-level views of the same window.
    BView* parent = Parent();
    // A button with neither parent nor window has no siblings to clear.
    const int32 count = parent != NULL ? parent->CountChildren()
        : Window() != NULL             ? Window()->CountChildren()
                                       : 0;
    for (int32 i = 0; i < count; i++) {
        BView* sibling = parent != NULL ? parent->ChildAt(i) : Window()->ChildAt(i);
        auto radio = dynamic_cast<BRadioButton*>(sibling);
        // The qualified call changes the sibling's value without entering a SetValue() override.
        if (radio != NULL && radio != this && radio->Value() != B_CONTROL_OFF)
            radio->BControl::SetValue(B_CONTROL_OFF);
    }
}

void BRadioButton::Draw(BRect)
{
    const BRect bounds = Bounds();
    SetHighColor(BackgroundColor());
    FillRect(bounds);

    // Height() is a span, so 1 is added to get the rows: bounds from 0 to 17 have 18 rows, which
    // puts the mark at rows 3 to 14.
    const float top = bounds.top + (bounds.Height() + 1 - kMarkSize) / 2;
    const BRect mark(bounds.left + 1, top, bounds.left + kMarkSize, top + kMarkSize - 1);
    SetHighColor(fPressed ? kPressedColor : kLightColor);
    FillEllipse(mark);
    SetHighColor(IsEnabled() ? kFrameColor : kShadowColor);
    StrokeEllipse(mark);
    if (Value() == B_CONTROL_ON) {
        BRect dot = mark;
        dot.InsetBy(3, 3);
        SetHighColor(TextColor());
        FillEllipse(dot);
    }

    const float x = mark.right + 6;
    const float baseline = CenteredBaseline(this, bounds);
    SetLowColor(BackgroundColor());
    SetHighColor(TextColor());
    DrawString(Label(), BPoint(x, baseline));

    font_height height;
    GetFontHeight(&height);
    DrawFocusFrame(BRect(x - 2, baseline - height.ascent - 1, x + StringWidth(Label()) + 1,
        baseline + height.descent + 1));
}

void BRadioButton::MouseDown(BPoint)
{
    if (!IsEnabled())
        return;
    TakeFocusOnClick();
    SetTracking(true);
    // Pointer events are also wanted from outside the view, so that leaving it is noticed and a
    // release there still ends tracking.
    SetMouseEventMask(B_POINTER_EVENTS);
    fPressed = true;
    Invalidate();
}

void BRadioButton::MouseMoved(BPoint where, uint32, const BMessage*)
{
    if (!IsTracking())
        return;
    const bool inside = Bounds().Contains(where);
    if (inside != fPressed) {
        fPressed = inside;
        Invalidate();
    }
}

void BRadioButton::MouseUp(BPoint where)
{
    if (!IsTracking())
        return;
    SetTracking(false);
    fPressed = false;
    Invalidate();
    if (Bounds().Contains(where))
        Choose();
}

void BRadioButton::KeyDown(const char* bytes, int32 numBytes)
{
    if (numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER) && IsEnabled()) {
        Choose();
        return;
    }
    BControl::KeyDown(bytes, numBytes);
}

void BRadioButton::Choose()
{
    if (Value() == B_CONTROL_ON)
        return;
    // The value is set first, so the siblings are already off when the message is sent.
    SetValue(B_CONTROL_ON);
    Invoke();
}
