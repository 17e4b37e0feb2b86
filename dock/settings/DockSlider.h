// The icon-size slider, with a circular thumb of its own.
#pragma once

#include <interface/Slider.h>

class DockSlider : public BSlider {
public:
    DockSlider(BMessage* message, int32 minValue, int32 maxValue, int32 keyIncrement,
        const char* minLabel, const char* maxLabel);
    ~DockSlider() override;

    void DrawThumb() override;
};
