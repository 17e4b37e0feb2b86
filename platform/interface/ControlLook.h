// The colours and text placement shared by the drawn controls (private to the interface kit).
#pragma once

#include <interface/GraphicsDefs.h>
#include <interface/Rect.h>
#include <interface/View.h>

namespace BPrivate {

inline constexpr rgb_color kPanelColor = {216, 216, 216, 255};
inline constexpr rgb_color kTextColor = {0, 0, 0, 255};
inline constexpr rgb_color kDisabledTextColor = {150, 150, 150, 255};
inline constexpr rgb_color kFrameColor = {96, 96, 96, 255};
inline constexpr rgb_color kShadowColor = {152, 152, 152, 255};
inline constexpr rgb_color kLightColor = {255, 255, 255, 255};
inline constexpr rgb_color kButtonColor = {236, 236, 236, 255};
inline constexpr rgb_color kPressedColor = {176, 176, 176, 255};
inline constexpr rgb_color kFocusColor = {0, 0, 229, 255};
inline constexpr rgb_color kBarColor = {160, 160, 160, 255};

// The baseline that centres one line of the view's font vertically in `rect`.
inline float CenteredBaseline(const BView* view, BRect rect)
{
    font_height height;
    view->GetFontHeight(&height);
    return rect.top + (rect.Height() + 1 + height.ascent - height.descent) / 2.0f;
}

// The parent's view colour when it has a solid one, else the panel colour: what a control sits on.
inline rgb_color ColorBehind(const BView* view)
{
    const BView* parent = view->Parent();
    if (parent != NULL && parent->ViewColor() != B_TRANSPARENT_COLOR)
        return parent->ViewColor();
    return kPanelColor;
}

}  // namespace BPrivate
