// The icon-size slider: fixed settings and a three-layer circular thumb.
#include "DockSlider.h"

#include <interface/View.h>

// Sets up the slider with a fixed frame and a red fill, and replaces the stock thumb with a round
// one. BSlider calls DrawThumb while it draws itself, and the thumb is painted into its offscreen
// view.
DockSlider::DockSlider(BMessage* message, int32 minValue, int32 maxValue, int32 keyIncrement,
    const char* minLabel, const char* maxLabel)
    : BSlider(BRect(5, 10, 150, 25), "", nullptr, message, minValue, maxValue, B_BLOCK_THUMB,
        B_FOLLOW_LEFT | B_FOLLOW_TOP, B_NAVIGABLE | B_WILL_DRAW | B_FRAME_EVENTS)
{
    SetKeyIncrementValue(keyIncrement);
    SetLimitLabels(minLabel, maxLabel);
    const rgb_color red = {255, 0, 0, 255};
    UseFillColor(true, &red);
}

DockSlider::~DockSlider() = default;

void DockSlider::DrawThumb()
{
    BView* view = OffscreenView();
    const BRect frame = ThumbFrame();
    // The order matters, as later layers cover earlier ones. For a thumb frame from 0 to 16, the
    // black ring spans 1 to 16, the grey one 1 to 15 and the blue disc 2 to 14, which leaves black
    // showing at the lower right.
    view->SetHighColor(0, 0, 0, 255);
    view->StrokeEllipse(BRect(frame.left + 1, frame.top + 1, frame.right, frame.bottom),
        B_SOLID_HIGH);
    view->SetHighColor(100, 100, 100, 255);
    view->StrokeEllipse(BRect(frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1),
        B_SOLID_HIGH);
    view->SetHighColor(80, 157, 205, 255);
    view->FillEllipse(BRect(frame.left + 2, frame.top + 2, frame.right - 2, frame.bottom - 2),
        B_SOLID_HIGH);
}
