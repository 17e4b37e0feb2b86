// Software painter: draws operations into a window's frame buffer and renders pictures to shape masks.
#pragma once

#include <atomic>
#include <vector>

#include <support/SupportDefs.h>

class BPoint;

namespace BPrivate {

struct DrawOp;
struct PictureData;

// A window's pixels: Width() x Height() words 0xAARRGGBB with straight alpha (the layout of Qt's
// ARGB32), rows BytesPerRow() apart, top row first. Alpha is what a compositing desktop blends
// by; without one the colours are shown opaque. docs/drawing.md says what each mode writes.
//
// Copies share their pixels until one of them is written (Bits(), Fill, Resize): the frame a
// window presents and the one the server shows are one block of memory until the window draws
// again.
class FrameBuffer {
public:
    FrameBuffer() = default;
    FrameBuffer(int32 width, int32 height, uint32 fill = 0xFFFFFFFF);
    FrameBuffer(const FrameBuffer& other);
    FrameBuffer(FrameBuffer&& other) noexcept;
    FrameBuffer& operator=(FrameBuffer other) noexcept;
    ~FrameBuffer();

    // Keeps the pixels that stay inside the new size; new pixels get `fill`. Negative sizes are 0.
    void Resize(int32 width, int32 height, uint32 fill = 0xFFFFFFFF);
    void Fill(uint32 pixel);

    int32 Width() const { return fWidth; }
    int32 Height() const { return fHeight; }
    int32 BytesPerRow() const { return fWidth * 4; }
    uint32* Bits();
    const uint32* Bits() const { return fPixels ? fPixels->words.data() : nullptr; }
    uint32 At(int32 x, int32 y) const
    {
        return fPixels->words[size_t(y) * size_t(fWidth) + size_t(x)];
    }

private:
    // The pixels and how many copies hold them. A copy on another thread reads them and lets
    // them go; the count is let go with release and read with acquire before a write in place,
    // so that those reads come before the write.
    struct Pixels {
        std::vector<uint32> words;
        std::atomic<int32> holders{1};
    };
    void _LetGo();

    int32 fWidth = 0;
    int32 fHeight = 0;
    Pixels* fPixels = nullptr;
};

// Inclusive pixel rectangle in window coordinates; empty when right < left or bottom < top.
struct PixelRect {
    int32 left = 0;
    int32 top = 0;
    int32 right = -1;
    int32 bottom = -1;

    bool IsEmpty() const { return right < left || bottom < top; }
};

// Paints `op` (view coordinates) into `target`, the view's origin at (originX, originY) of the
// window, touching only pixels inside `clip` and the buffer. Returns the box of the pixels
// painted (empty when none), to be presented.
PixelRect Paint(FrameBuffer& target, const DrawOp& op, int32 originX, int32 originY,
    const PixelRect& clip);

// The pixels a picture paints: one byte per pixel, 1 painted, 0 not; rows of `width` bytes.
struct ShapeMask {
    int32 width = 0;
    int32 height = 0;
    std::vector<uint8> bits;

    bool At(int32 x, int32 y) const { return bits[size_t(y) * size_t(width) + size_t(x)] != 0; }
};

// An X-style rectangle: position and size in pixels.
struct MaskRect {
    int32 x;
    int32 y;
    int32 width;
    int32 height;

    bool operator==(const MaskRect&) const = default;
};

// The painted area of `picture` drawn with its origin at `offset`, within width x height pixels.
// Shapes are not antialiased and text is rendered without antialiasing, so the mask is exact.
ShapeMask RenderPictureMask(const PictureData& picture, BPoint offset, int32 width, int32 height);

// The mask as rectangles in y-x bands (X's YXBanded order): each row's runs, with runs of
// consecutive rows that are identical merged into one band.
std::vector<MaskRect> MaskRectangles(const ShapeMask& mask);

}  // namespace BPrivate
