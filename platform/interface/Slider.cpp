// BSlider: a horizontal bar with a thumb; the layout is computed from the bounds at every use.
#include <interface/Slider.h>

#include <algorithm>
#include <cmath>

#include <app/Message.h>
#include <interface/ControlLook.h>

using namespace BPrivate;

namespace {

// Maps an integer range onto a horizontal bar and back. Position() turns the value into a fraction
// that places the fill and the thumb, and ValueForPoint() turns a pointer position into a value.
// The geometry is a chain: ThumbTop() and ThumbHeight() fix the rows, BarFrame() centres the bar
// in them, and the thumb and hash marks follow the bar. A drag sends the modification message at
// each change of value and the control's own message on release; a key step sends only the latter.
constexpr float kThumbHalfWidth = 5;  // the thumb is 11 pixels wide
constexpr float kDefaultBarThickness = 6;

}  // namespace

BSlider::BSlider(BRect frame, const char* name, const char* label, BMessage* message,
    int32 minValue, int32 maxValue, thumb_style thumbType, uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags),
      fMin(std::min(minValue, maxValue)),
      fMax(std::max(minValue, maxValue)),
      fKeyIncrement(1),
      fHashCount(0),
      fHashMarks(B_HASH_MARKS_NONE),
      fStyle(thumbType),
      fBarColor(kBarColor),
      fFillColor(kFocusColor),
      fUseFill(false),
      fBarThickness(kDefaultBarThickness),
      fGrabOffset(0)
{
    // Starting at the lower limit puts the value in range from the beginning; with limits 10 to
    // 20, a value of 0 would not be.
    SetValueNoUpdate(fMin);
}

BSlider::~BSlider() {}

void BSlider::AttachedToWindow()
{
    BControl::AttachedToWindow();
    // A frame too short for the thumb and the labels grows downwards to fit them.
    float width, height;
    GetPreferredSize(&width, &height);
    if (Bounds().Height() < height)
        ResizeTo(Bounds().Width(), height);
}

void BSlider::FrameResized(float, float)
{
    Invalidate();
}

void BSlider::Draw(BRect)
{
    SetHighColor(BackgroundColor());
    FillRect(Bounds());
    DrawSlider();
    DrawText();
}

void BSlider::DrawSlider()
{
    // The order matters: the thumb is painted over the bar and the marks.
    DrawBar();
    DrawHashMarks();
    DrawThumb();
    DrawFocusMark();
}

void BSlider::DrawBar()
{
    BView* view = OffscreenView();
    const BRect bar = BarFrame();
    view->SetHighColor(fBarColor);
    view->FillRoundRect(bar, 2, 2);
    if (fUseFill) {
        BRect filled = bar;
        // Rounded exactly as in ThumbFrame(), so the fill ends at the thumb's centre. For a bar
        // from 5 to 105 and position 0.25 that is floor(5 + 25 + 0.5) = 30.
        filled.right = std::floor(bar.left + Position() * bar.Width() + 0.5f);
        view->SetHighColor(fFillColor);
        view->FillRoundRect(filled, 2, 2);
    }
    view->SetHighColor(IsEnabled() ? kFrameColor : kShadowColor);
    view->StrokeRoundRect(bar, 2, 2);
}

void BSlider::DrawHashMarks()
{
    // At least two marks are needed, because the spacing below divides by fHashCount - 1.
    if (fHashMarks == B_HASH_MARKS_NONE || fHashCount < 2)
        return;
    BView* view = OffscreenView();
    const BRect bar = BarFrame();
    const BRect marks = HashMarksFrame();
    view->SetHighColor(kShadowColor);
    for (int32 i = 0; i < fHashCount; i++) {
        // The first and last marks fall on the ends of the bar: 5 marks on a bar from 5 to 105
        // stand at 5, 30, 55, 80 and 105.
        const float x =
            std::floor(bar.left + bar.Width() * float(i) / float(fHashCount - 1) + 0.5f);
        if ((fHashMarks & B_HASH_MARKS_TOP) != 0)
            view->StrokeLine(BPoint(x, marks.top), BPoint(x, bar.top - 2));
        if ((fHashMarks & B_HASH_MARKS_BOTTOM) != 0)
            view->StrokeLine(BPoint(x, bar.bottom + 2), BPoint(x, marks.bottom));
    }
}

void BSlider::DrawThumb()
{
    BView* view = OffscreenView();
    const BRect thumb = ThumbFrame();
    const float centre = thumb.left + kThumbHalfWidth;
    if (fStyle == B_TRIANGLE_THUMB) {
        // A triangle pointing up at the bar, one row at a time.
        const float rows = thumb.Height() + 1;
        view->SetHighColor(IsEnabled() ? kFrameColor : kShadowColor);
        for (float row = 0; row < rows; row++) {
            // The half width grows from row to row. With the default 14 rows it is 0 in the first,
            // a single pixel, and 5 in the last, the full 11 pixels.
            const float half = std::floor(kThumbHalfWidth * (row + 1) / rows + 0.5f);
            view->StrokeLine(BPoint(centre - half, thumb.top + row),
                BPoint(centre + half, thumb.top + row));
        }
        return;
    }
    view->SetHighColor(kButtonColor);
    view->FillRect(thumb);
    view->SetHighColor(IsEnabled() ? kFrameColor : kShadowColor);
    view->StrokeRect(thumb);
    view->SetHighColor(kShadowColor);
    view->StrokeLine(BPoint(centre, thumb.top + 3), BPoint(centre, thumb.bottom - 3));
}

void BSlider::DrawFocusMark()
{
    if (!IsFocus() || !IsEnabled())
        return;
    BView* view = OffscreenView();
    const BRect thumb = ThumbFrame();
    view->SetHighColor(kFocusColor);
    view->StrokeLine(BPoint(thumb.left, thumb.bottom + 1), BPoint(thumb.right, thumb.bottom + 1));
}

void BSlider::DrawText()
{
    BView* view = OffscreenView();
    font_height height;
    GetFontHeight(&height);
    view->SetLowColor(BackgroundColor());
    view->SetHighColor(TextColor());
    if (Label()[0] != '\0')
        view->DrawString(Label(), BPoint(Bounds().left, Bounds().top + height.ascent));
    // Leaves free the row directly under the thumb, where DrawFocusMark() draws its line.
    const float baseline = ThumbTop() + ThumbHeight() + 1 + height.ascent;
    if (!fMinLabel.empty())
        view->DrawString(fMinLabel.c_str(), BPoint(Bounds().left, baseline));
    if (!fMaxLabel.empty()) {
        const float width = StringWidth(fMaxLabel.c_str());
        // The right edge is inclusive, hence the 1: with right 109 and a width of 20 the text
        // starts at 90 and covers 90 to 109.
        view->DrawString(fMaxLabel.c_str(), BPoint(Bounds().right + 1 - width, baseline));
    }
}

void BSlider::MouseDown(BPoint where)
{
    if (!IsEnabled())
        return;
    TakeFocusOnClick();
    const BRect thumb = ThumbFrame();
    if (thumb.Contains(where)) {
        // Remembering where the thumb was grabbed keeps it from jumping: with the centre at 50 and
        // a grab at 53 the offset is 3, so a move to 63 counts as 60.
        fGrabOffset = where.x - (thumb.left + kThumbHalfWidth);
    } else {
        // A click beside the thumb moves it there.
        fGrabOffset = 0;
        SetValueFromUser(ValueForPoint(where));
    }
    SetTracking(true);
    SetMouseEventMask(B_POINTER_EVENTS);
}

void BSlider::MouseMoved(BPoint where, uint32, const BMessage*)
{
    if (IsTracking())
        SetValueFromUser(ValueForPoint(BPoint(where.x - fGrabOffset, where.y)));
}

void BSlider::MouseUp(BPoint)
{
    if (!IsTracking())
        return;
    SetTracking(false);
    // Sent on every release that ends tracking, even if the value did not change.
    Invoke();
}

void BSlider::KeyDown(const char* bytes, int32 numBytes)
{
    int32 step = 0;
    if (numBytes == 1 && (bytes[0] == B_LEFT_ARROW || bytes[0] == B_DOWN_ARROW))
        step = -fKeyIncrement;
    else if (numBytes == 1 && (bytes[0] == B_RIGHT_ARROW || bytes[0] == B_UP_ARROW))
        step = fKeyIncrement;
    // A step of 0 means the key was not one of the arrows; such keys, and all keys while disabled,
    // go to the base class.
    if (step == 0 || !IsEnabled()) {
        BControl::KeyDown(bytes, numBytes);
        return;
    }
    const int32 old = Value();
    // The sum is made in 64 bits because a large increment could overflow int32. With limits 0 to
    // 100, a step of 5 from 98 ends at 100.
    SetValue(int32(std::clamp(int64(old) + step, int64(fMin), int64(fMax))));
    if (Value() != old)
        Invoke();
}

void BSlider::SetValueFromUser(int32 value)
{
    const int32 old = Value();
    SetValue(value);
    // The value is compared after SetValue() has clamped it, so dragging on past an end sends
    // nothing more.
    if (Value() != old && fModificationMessage)
        Invoke(fModificationMessage.get());
}

void BSlider::SetValue(int32 value)
{
    // std::clamp needs fMin <= fMax, which the constructor and SetLimits() ensure by sorting the
    // limits.
    BControl::SetValue(std::clamp(value, fMin, fMax));
}

int32 BSlider::ValueForPoint(BPoint point) const
{
    const BRect bar = BarFrame();
    // Too narrow a frame leaves the bar no width to divide by.
    if (bar.Width() <= 0)
        return fMin;
    const double fraction = std::clamp((double(point.x) - bar.left) / bar.Width(), 0.0, 1.0);
    // The range is computed in double, as fMax - fMin may not fit in int32. With limits 0 to 10
    // and a bar from 5 to 105, x = 47 gives 0.42, then 4.2, and so 4.
    return int32(std::lround(fMin + fraction * (double(fMax) - fMin)));
}

void BSlider::SetPosition(float position)
{
    const double fraction = std::clamp(double(position), 0.0, 1.0);
    // Only whole values are kept, so Position() may read back differently: with limits 0 to 3, 0.5
    // becomes value 2, which reads back as about 0.67.
    SetValue(int32(std::lround(fMin + fraction * (double(fMax) - fMin))));
}

float BSlider::Position() const
{
    // Equal limits would divide by zero; the thumb then stays at the left end.
    if (fMax == fMin)
        return 0;
    return float((double(Value()) - fMin) / (double(fMax) - fMin));
}

void BSlider::SetLimits(int32 minimum, int32 maximum)
{
    fMin = std::min(minimum, maximum);
    fMax = std::max(minimum, maximum);
    // Setting the current value again clamps it to the new limits: 80 becomes 50 under 0 to 50.
    // The redraw is needed even if the value stays, because its position on the bar can change.
    SetValue(Value());
    Invalidate();
}

void BSlider::GetLimits(int32* minimum, int32* maximum) const
{
    if (minimum != NULL)
        *minimum = fMin;
    if (maximum != NULL)
        *maximum = fMax;
}

void BSlider::SetLimitLabels(const char* minLabel, const char* maxLabel)
{
    fMinLabel = minLabel != NULL ? minLabel : "";
    fMaxLabel = maxLabel != NULL ? maxLabel : "";
    Invalidate();
}

const char* BSlider::MinLimitLabel() const
{
    return fMinLabel.c_str();
}

const char* BSlider::MaxLimitLabel() const
{
    return fMaxLabel.c_str();
}

void BSlider::SetModificationMessage(BMessage* message)
{
    // The slider takes over the message and gives up the one it held; NULL turns these notices
    // off.
    fModificationMessage.reset(message);
}

BMessage* BSlider::ModificationMessage() const
{
    return fModificationMessage.get();
}

void BSlider::SetKeyIncrementValue(int32 increment)
{
    // An increment of 0 would make KeyDown() treat the arrows as foreign keys, and a negative one
    // would reverse them.
    fKeyIncrement = std::max(increment, int32(1));
}

int32 BSlider::KeyIncrementValue() const
{
    return fKeyIncrement;
}

void BSlider::SetHashMarkCount(int32 count)
{
    fHashCount = std::max(count, int32(0));
    Invalidate();
}

int32 BSlider::HashMarkCount() const
{
    return fHashCount;
}

void BSlider::SetHashMarks(hash_mark_location where)
{
    fHashMarks = where;
    Invalidate();
}

hash_mark_location BSlider::HashMarks() const
{
    return fHashMarks;
}

void BSlider::SetStyle(thumb_style style)
{
    fStyle = style;
    Invalidate();
}

thumb_style BSlider::Style() const
{
    return fStyle;
}

void BSlider::SetBarColor(rgb_color color)
{
    fBarColor = color;
    Invalidate();
}

rgb_color BSlider::BarColor() const
{
    return fBarColor;
}

void BSlider::UseFillColor(bool useFill, const rgb_color* color)
{
    fUseFill = useFill;
    // Without a colour the earlier one is kept, so the fill can be switched off and on again.
    if (color != NULL)
        fFillColor = *color;
    Invalidate();
}

bool BSlider::FillColor(rgb_color* color) const
{
    if (color != NULL)
        *color = fFillColor;
    return fUseFill;
}

orientation BSlider::Orientation() const
{
    return B_HORIZONTAL;
}

void BSlider::SetBarThickness(float thickness)
{
    // Whole pixels, and at least one: 6.7 becomes 6 and 0 becomes 1.
    fBarThickness = std::max(std::floor(thickness), 1.0f);
    Invalidate();
}

float BSlider::BarThickness() const
{
    return fBarThickness;
}

BView* BSlider::OffscreenView() const
{
    // The drawing methods paint straight into the slider; the cast is needed because this method
    // is const while they change the view's colours.
    return const_cast<BSlider*>(this);
}

float BSlider::LineHeight() const
{
    font_height height;
    GetFontHeight(&height);
    const float line = std::ceil(height.ascent + height.descent);
    // The fallback keeps room for the labels when the font reports no height.
    return line > 0 ? line : 12;
}

float BSlider::ThumbTop() const
{
    return Bounds().top + (Label()[0] != '\0' ? LineHeight() + 2 : 1);
}

float BSlider::ThumbHeight() const
{
    return fBarThickness + 8;
}

BRect BSlider::BarFrame() const
{
    const BRect bounds = Bounds();
    // With thickness 6 the thumb is 14 rows high, so the bar starts 4 rows below the thumb's top
    // and leaves 4 below it. The side insets of half a thumb keep the thumb inside the bounds at
    // both limits.
    const float top = ThumbTop() + std::floor((ThumbHeight() - fBarThickness) / 2);
    return BRect(bounds.left + kThumbHalfWidth, top, bounds.right - kThumbHalfWidth,
        top + fBarThickness - 1);
}

BRect BSlider::HashMarksFrame() const
{
    const BRect bar = BarFrame();
    return BRect(bar.left, ThumbTop(), bar.right, ThumbTop() + ThumbHeight() - 1);
}

BRect BSlider::ThumbFrame() const
{
    const BRect bar = BarFrame();
    const float centre = std::floor(bar.left + Position() * bar.Width() + 0.5f);
    return BRect(centre - kThumbHalfWidth, ThumbTop(), centre + kThumbHalfWidth,
        ThumbTop() + ThumbHeight() - 1);
}

void BSlider::GetPreferredSize(float* width, float* height)
{
    float labels = 0;
    if (!fMinLabel.empty() || !fMaxLabel.empty())
        labels = StringWidth(fMinLabel.c_str()) + StringWidth(fMaxLabel.c_str()) + 8;
    if (width != NULL)
        *width = std::max(Bounds().Width(), std::max(labels, 2 * kThumbHalfWidth + 20));
    if (height != NULL) {
        // With no labels and the default thickness the span is 1 + 14 + 1 - 1 = 15, or 16 rows:
        // one blank, 14 for the thumb and one for the focus line. Limit labels add one line
        // height.
        const bool limitLabels = !fMinLabel.empty() || !fMaxLabel.empty();
        // Heights are spans (one less than the pixel count), as Bounds() gives them.
        *height =
            ThumbTop() - Bounds().top + ThumbHeight() + (limitLabels ? LineHeight() + 1 : 1) - 1;
    }
}
