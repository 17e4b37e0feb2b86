// Fixtures for shape tests: the disk image, its shape picture and X shape coverage.
#include "ShapeFixtures.h"

#include <algorithm>

#include <interface/Bitmap.h>
#include <interface/Picture.h>
#include <interface/View.h>
#include <interface/Window.h>

// Supplies a disk whose opaque pixels can be calculated, records it as a picture, and turns X
// rectangles into a map of covered pixels to hold against it. DiskImage takes its alpha from
// DiskOpaque, so the image and the expected shape follow one rule.
bool DiskOpaque(int x, int y)
{
    // Doubled coordinates measure from pixel centres in whole numbers. For size 50 the doubled
    // radius is 42; in row 25, x = 4 gives dx = -41 and is opaque, x = 3 gives -43 and is not.
    const int dx = 2 * x + 1 - kDiskImageSize;
    const int dy = 2 * y + 1 - kDiskImageSize;
    return dx * dx + dy * dy <= (kDiskImageSize - 8) * (kDiskImageSize - 8);
}

BBitmap* DiskImage()
{
    BBitmap* bitmap = new BBitmap(BRect(0, 0, kDiskImageSize - 1, kDiskImageSize - 1), B_RGBA32);
    auto* bits = static_cast<uint8*>(bitmap->Bits());
    for (int y = 0; y < kDiskImageSize; y++)
        for (int x = 0; x < kDiskImageSize; x++) {
            uint8* p = bits + y * bitmap->BytesPerRow() + x * 4;
            p[0] = 40;   // blue
            p[1] = 160;  // green
            p[2] = 220;  // red
            p[3] = DiskOpaque(x, y) ? 255 : 0;
        }
    return bitmap;
}

BPicture* ShapePicture(BWindow* window, BRect rect, const BBitmap* image)
{
    BView* view = new BView(rect, "", B_FOLLOW_NONE, 0);
    window->AddChild(view);
    BPicture* picture = new BPicture;
    view->BeginPicture(picture);
    view->SetHighColor(B_TRANSPARENT_COLOR);
    view->SetDrawingMode(B_OP_OVER);
    view->DrawBitmapAsync(image, rect);
    view->Sync();
    picture = view->EndPicture();
    window->RemoveChild(view);
    delete view;
    return picture;
}

std::vector<bool> Coverage(const std::vector<XBox>& rects, int width, int height)
{
    std::vector<bool> covered(size_t(width * height), false);
    // Clipped to the window: x = -3 with width 5 covers columns 0 and 1.
    for (const XBox& r : rects)
        for (int y = std::max(r.y, 0); y < std::min(r.y + r.height, height); y++)
            for (int x = std::max(r.x, 0); x < std::min(r.x + r.width, width); x++)
                covered[size_t(y * width + x)] = true;
    return covered;
}
