// The drawing state a BView carries: colours, drawing mode, pen, font and the picture being recorded.
#pragma once

#include <interface/Font.h>
#include <interface/GraphicsDefs.h>
#include <interface/Point.h>

class BPicture;

namespace BPrivate {

struct ViewState {
    rgb_color highColor = {0, 0, 0, 255};
    rgb_color lowColor = {255, 255, 255, 255};
    drawing_mode drawingMode = B_OP_COPY;
    float penSize = 1;
    BPoint penLocation = BPoint(0, 0);
    BFont font;
    // Set between BeginPicture and EndPicture: drawing calls append here instead of painting.
    BPicture* picture = nullptr;
};

}  // namespace BPrivate
