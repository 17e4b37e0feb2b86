// One drawing operation with the view state it was issued under: what views paint and pictures record.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <interface/Font.h>
#include <interface/GraphicsDefs.h>
#include <interface/Point.h>
#include <interface/Rect.h>

namespace BPrivate {

// Pixels of a bitmap as 32-bit words 0xAARRGGBB (straight alpha), either borrowed from a live
// BBitmap for immediate drawing or held by `storage`, for a picture that outlives the bitmap it
// recorded (a copy, or the decoded image the bitmap read).
struct ImagePixels {
    int32 width = 0;
    int32 height = 0;
    int32 wordsPerRow = 0;
    const uint32* pixels = nullptr;
    bool hasAlpha = true;  // B_RGB32 and the like: every pixel reads opaque
    std::shared_ptr<const void> storage;

    uint32 At(int32 x, int32 y) const
    {
        return pixels[size_t(y) * size_t(wordsPerRow) + size_t(x)];
    }
};

enum class OpKind : uint8 {
    FillRect,
    StrokeRect,
    FillRoundRect,
    StrokeRoundRect,
    FillEllipse,
    StrokeEllipse,
    StrokeLine,
    DrawString,
    DrawBitmap,
};

struct DrawOp {
    OpKind kind = OpKind::FillRect;

    // The state that the operation was issued under.
    rgb_color high = {0, 0, 0, 255};
    rgb_color low = {255, 255, 255, 255};
    drawing_mode mode = B_OP_COPY;
    pattern fill = B_SOLID_HIGH;
    float penSize = 1;

    // Geometry in view coordinates. Shapes: `rect` and the radii; lines: `from` and `to`;
    // text: `from` is the left end of the baseline; bitmaps: `source` inside the image, `rect`
    // the destination.
    BRect rect;
    float xRadius = 0;
    float yRadius = 0;
    BPoint from;
    BPoint to;
    BRect source;

    std::string text;
    BFont font;
    ImagePixels image;
};

// The ops of a picture, in recording order.
struct PictureData {
    std::vector<DrawOp> ops;
};

}  // namespace BPrivate
