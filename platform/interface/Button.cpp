// BButton: drawn as a rounded frame with a centred label; invoked on release inside it.
#include <interface/Button.h>

#include <interface/ControlLook.h>

using namespace BPrivate;

BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message,
    uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags), fDefault(false)
{
}

BButton::~BButton() {}

void BButton::Draw(BRect)
{
    BRect frame = Bounds();
    const bool pressed = Value() == B_CONTROL_ON;

    // The whole bounds are filled first because the rounded shapes below leave the corner pixels
    // untouched.
    SetHighColor(BackgroundColor());
    FillRect(frame);
    if (fDefault) {
        SetHighColor(kFrameColor);
        StrokeRoundRect(frame, 4, 4);
        // The default ring takes the outermost pixels, so the face, label and focus line are all
        // laid out in the smaller rectangle.
        frame.InsetBy(1, 1);
    }
    SetHighColor(pressed ? kPressedColor : kButtonColor);
    FillRoundRect(frame, 3, 3);
    SetHighColor(IsEnabled() ? kFrameColor : kShadowColor);
    StrokeRoundRect(frame, 3, 3);

    const float width = StringWidth(Label());
    // Width() is right minus left, hence the + 1 for a pixel count: a frame from 0 to 99 and a 40
    // pixel label give x = (99 + 1 - 40) / 2 = 30.
    const float x = frame.left + (frame.Width() + 1 - width) / 2;
    const float baseline = CenteredBaseline(this, frame);
    SetLowColor(pressed ? kPressedColor : kButtonColor);
    SetHighColor(TextColor());
    DrawString(Label(), BPoint(x, baseline));

    if (IsFocus() && IsEnabled()) {
        // The focus mark: a line under the label, as the classic buttons drew it.
        font_height height;
        GetFontHeight(&height);
        SetHighColor(kFocusColor);
        const float y = baseline + height.descent;
        StrokeLine(BPoint(x, y), BPoint(x + width - 1, y));
    }
}

void BButton::MouseDown(BPoint)
{
    if (!IsEnabled())
        return;
    TakeFocusOnClick();
    // Tracking records that the press began on this button; without it MouseMoved and MouseUp do
    // nothing. The event mask keeps pointer events coming while the mouse is outside the view, so
    // the release is still seen.
    SetTracking(true);
    SetMouseEventMask(B_POINTER_EVENTS);
    SetValue(B_CONTROL_ON);
}

void BButton::MouseMoved(BPoint where, uint32, const BMessage*)
{
    if (IsTracking())
        SetValue(Bounds().Contains(where) ? B_CONTROL_ON : B_CONTROL_OFF);
}

void BButton::MouseUp(BPoint where)
{
    if (!IsTracking())
        return;
    // The state is reset before Invoke, so the message of a click carries "be:value" 0. A release
    // outside the bounds only resets the button.
    SetTracking(false);
    SetValue(B_CONTROL_OFF);
    if (Bounds().Contains(where))
        Invoke();
}

void BButton::KeyDown(const char* bytes, int32 numBytes)
{
    // The keyboard path leaves the value alone, so no pressed look appears. Other keys, Tab among
    // them, go on to BControl, as do Space and Enter while disabled.
    if (numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER) && IsEnabled()) {
        Invoke();
        return;
    }
    BControl::KeyDown(bytes, numBytes);
}

void BButton::MakeDefault(bool isDefault)
{
    if (fDefault != isDefault) {
        fDefault = isDefault;
        Invalidate();
    }
}

bool BButton::IsDefault() const
{
    return fDefault;
}
