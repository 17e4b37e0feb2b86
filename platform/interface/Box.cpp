// BBox: an etched (fancy) or plain frame with the label set into its top edge.
#include <interface/Box.h>

#include <interface/ControlLook.h>

using namespace BPrivate;

BBox::BBox(BRect frame, const char* name, uint32 resizingMode, uint32 flags, border_style border)
    : BView(frame, name, resizingMode, flags | B_WILL_DRAW), fHasLabel(false), fBorder(border)
{
}

BBox::~BBox() {}

void BBox::SetBorder(border_style border)
{
    if (fBorder != border) {
        fBorder = border;
        Invalidate();
    }
}

border_style BBox::Border() const
{
    return fBorder;
}

void BBox::SetLabel(const char* label)
{
    // NULL and "" are kept apart: after NULL, Label() returns NULL, while an empty string comes
    // back as "" and still lowers the top line in Draw, though no text is painted.
    fHasLabel = label != NULL;
    fLabel = label != NULL ? label : "";
    Invalidate();
}

const char* BBox::Label() const
{
    return fHasLabel ? fLabel.c_str() : NULL;
}

void BBox::AttachedToWindow()
{
    // The view colour has to be set first, since the next line reads it back. Draw later uses it
    // to clear the gap behind the label.
    SetViewColor(ColorBehind(this));
    SetLowColor(ViewColor());
}

void BBox::Draw(BRect)
{
    BRect frame = Bounds();
    font_height height;
    GetFontHeight(&height);
    // The frame's top line runs through the middle of the label.
    if (fHasLabel)
        frame.top += float(int32((height.ascent + height.descent) / 2));

    switch (fBorder) {
        case B_FANCY_BORDER: {
            // The light and shadow rectangles lie one pixel apart. A frame of (0, 0, 99, 49) gives
            // light (1, 1, 99, 49) and shadow (0, 0, 98, 48); the shadow is stroked last and wins
            // where they cross.
            BRect inner = frame;
            inner.left += 1;
            inner.top += 1;
            SetHighColor(kLightColor);
            StrokeRect(inner);
            BRect outer = frame;
            outer.right -= 1;
            outer.bottom -= 1;
            SetHighColor(kShadowColor);
            StrokeRect(outer);
            break;
        }
        case B_PLAIN_BORDER:
            SetHighColor(kShadowColor);
            StrokeRect(frame);
            break;
        case B_NO_BORDER:
            break;
    }

    if (fHasLabel && !fLabel.empty()) {
        const float width = StringWidth(fLabel.c_str());
        // This gap must be cleared after the frame is stroked and before the text is drawn. A 40
        // pixel label clears x 6 to 50 and starts at 8, leaving 2 pixels on each side.
        const BRect behind(6, 0, 6 + width + 4, height.ascent + height.descent);
        SetHighColor(ViewColor());
        FillRect(behind);
        SetHighColor(kTextColor);
        DrawString(fLabel.c_str(), BPoint(behind.left + 2, height.ascent));
    }
}
