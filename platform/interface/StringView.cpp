// BStringView: draws its text in the high colour, aligned within its bounds, centred vertically.
#include <interface/StringView.h>

#include <interface/ControlLook.h>

using namespace BPrivate;

// Keeps its own copy of the text and caches no layout: the setters record state and invalidate,
// and Draw works out the position afresh from the current bounds.
BStringView::BStringView(BRect frame, const char* name, const char* text, uint32 resizingMode,
    uint32 flags)
    : BView(frame, name, resizingMode, flags), fText(text != NULL ? text : ""), fAlign(B_ALIGN_LEFT)
{
}

BStringView::~BStringView() {}

void BStringView::SetText(const char* text)
{
    fText = text != NULL ? text : "";
    Invalidate();
}

const char* BStringView::Text() const
{
    return fText.c_str();
}

void BStringView::SetAlignment(alignment flag)
{
    if (fAlign != flag) {
        fAlign = flag;
        Invalidate();
    }
}

alignment BStringView::Alignment() const
{
    return fAlign;
}

void BStringView::AttachedToWindow()
{
    // A transparent view colour is left alone, but the low colour is matched to the background in
    // either case.
    if (ViewColor() != B_TRANSPARENT_COLOR)
        SetViewColor(ColorBehind(this));
    SetLowColor(ColorBehind(this));
}

void BStringView::Draw(BRect)
{
    const BRect bounds = Bounds();
    const float width = StringWidth(fText.c_str());
    // Bounds are inclusive, hence the + 1: with right at 99 and text 40 wide, x is 60 when
    // right-aligned and 30 when centred.
    float x = bounds.left;
    if (fAlign == B_ALIGN_RIGHT)
        x = bounds.right + 1 - width;
    else if (fAlign == B_ALIGN_CENTER)
        x = bounds.left + (bounds.Width() + 1 - width) / 2;
    DrawString(fText.c_str(), BPoint(x, CenteredBaseline(this, bounds)));
}
