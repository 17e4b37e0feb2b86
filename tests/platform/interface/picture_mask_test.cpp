// Pictures turned into shapes: the mask is exactly what the picture paints, and its rectangles are the mask.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <interface/DrawingOps.h>
#include <interface/Picture.h>
#include <server/Painter.h>

#include "support/ImagePixels.h"

using namespace BPrivate;

namespace {

DrawOp RoundRect(BRect rect, float radius, drawing_mode mode = B_OP_OVER)
{
    DrawOp op;
    op.kind = OpKind::FillRoundRect;
    op.rect = rect;
    op.xRadius = op.yRadius = radius;
    op.mode = mode;
    return op;
}

// An image `width` x `height` whose pixels come from `pixel(x, y)` as 0xAARRGGBB.
template <typename PixelFunction>
ImagePixels Image(int32 width, int32 height, PixelFunction pixel, bool hasAlpha = true)
{
    std::vector<uint32> words;
    for (int32 y = 0; y < height; y++)
        for (int32 x = 0; x < width; x++)
            words.push_back(pixel(x, y));
    return ImageOf(width, height, std::move(words), hasAlpha);
}

// The icon's shape picture: transparent high colour, OVER, the image drawn whole into `rect`.
DrawOp IconOp(const ImagePixels& image, BRect rect)
{
    DrawOp op;
    op.kind = OpKind::DrawBitmap;
    op.high = B_TRANSPARENT_COLOR;
    op.mode = B_OP_OVER;
    op.image = image;
    op.source = BRect(0, 0, image.width - 1, image.height - 1);
    op.rect = rect;
    return op;
}

BPicture PictureOf(std::vector<DrawOp> ops)
{
    BPicture picture;
    PictureDataOf(picture).ops = std::move(ops);
    return picture;
}

// Which pixels the painter changes on a white buffer when it plays the picture.
ShapeMask PaintedPixels(const BPicture& picture, int32 width, int32 height)
{
    FrameBuffer buffer(width, height, 0xFFFFFFFF);
    for (DrawOp op : PictureDataOf(picture).ops) {
        op.high = {0, 0, 0, 255};
        if (op.kind == OpKind::DrawBitmap) {
            // Make every painted image pixel visible against white.
            auto dark = std::make_shared<std::vector<uint32>>(op.image.pixels,
                op.image.pixels + size_t(op.image.wordsPerRow) * size_t(op.image.height));
            for (uint32& word : *dark)
                word &= 0xFF000000u | 0x00777477u;
            op.image.pixels = dark->data();
            op.image.storage = dark;
        }
        Paint(buffer, op, 0, 0, PixelRect{0, 0, width - 1, height - 1});
    }
    ShapeMask mask{width, height, std::vector<uint8>(size_t(width) * size_t(height))};
    for (int32 y = 0; y < height; y++)
        for (int32 x = 0; x < width; x++)
            mask.bits[size_t(y) * size_t(width) + size_t(x)] = buffer.At(x, y) != 0xFFFFFFFF;
    return mask;
}

// Checks that the rectangles are in y-x bands and cover exactly the mask's pixels.
void ExpectRectanglesAreTheMask(const ShapeMask& mask, const std::vector<MaskRect>& rects)
{
    std::vector<uint8> covered(mask.bits.size(), 0);
    for (size_t i = 0; i < rects.size(); i++) {
        const MaskRect& r = rects[i];
        ASSERT_TRUE(r.width > 0 && r.height > 0);
        if (i > 0) {
            const MaskRect& p = rects[i - 1];
            bool sameBand = p.y == r.y;
            if (sameBand) {
                EXPECT_EQ(p.height, r.height);
                EXPECT_LT(p.x + p.width, r.x);  // apart: touching runs would have been one
            } else {
                EXPECT_GE(r.y, p.y + p.height);
            }
        }
        for (int32 y = r.y; y < r.y + r.height; y++)
            for (int32 x = r.x; x < r.x + r.width; x++) {
                ASSERT_TRUE(x >= 0 && y >= 0 && x < mask.width && y < mask.height);
                EXPECT_EQ(covered[size_t(y) * size_t(mask.width) + size_t(x)]++, 0) << "overlap";
            }
    }
    EXPECT_EQ(covered, mask.bits);
}

}  // namespace

TEST(PictureMask, BarShapeIsThreeRoundedRectangles)
{
    BPicture bar = PictureOf({RoundRect(BRect(5, 119, 60, 140), 6),
        RoundRect(BRect(5, 89, 60, 110), 6), RoundRect(BRect(5, 59, 60, 80), 6)});
    ShapeMask mask = RenderPictureMask(PictureDataOf(bar), B_ORIGIN, 71, 151);
    EXPECT_EQ(mask.bits, PaintedPixels(bar, 71, 151).bits);

    std::vector<int32> firstOfRow(151, -1);
    for (int32 y = 0; y <= 150; y++)
        for (int32 x = 70; x >= 0; x--)
            if (mask.At(x, y))
                firstOfRow[y] = x;
    for (int32 y = 0; y <= 150; y++) {
        bool inPiece = (y >= 59 && y <= 80) || (y >= 89 && y <= 110) || (y >= 119 && y <= 140);
        int32 first = -1, last = -1;
        for (int32 x = 0; x <= 70; x++)
            if (mask.At(x, y)) {
                first = first < 0 ? x : first;
                last = x;
            }
        if (!inPiece) {
            EXPECT_EQ(first, -1) << "row " << y;
            continue;
        }
        int32 top = y >= 119 ? 119 : y >= 89 ? 89 : 59;
        int32 fromEdge = std::min(y - top, top + 21 - y);
        // The corners pull the first and last rows in; from the radius on the edges are straight.
        if (fromEdge == 0) {
            EXPECT_GT(first, 7) << "row " << y;
        } else {
            // Never further in than the row nearer the edge.
            EXPECT_LE(first, firstOfRow[y - (y - top <= 10 ? 1 : -1)]) << "row " << y;
        }
        if (fromEdge >= 6) {
            EXPECT_EQ(first, 5) << "row " << y;
        }
        EXPECT_EQ(last, 65 - first) << "row " << y;  // left and right corners alike
        for (int32 x = first; x <= last; x++)
            EXPECT_TRUE(mask.At(x, y));
    }

    std::vector<MaskRect> rects = MaskRectangles(mask);
    ExpectRectanglesAreTheMask(mask, rects);
    // Each piece's straight middle rows make one band.
    for (int32 top : {59, 89, 119}) {
        auto band = std::find_if(rects.begin(), rects.end(), [top](const MaskRect& r) {
            return r.x == 5 && r.width == 56 && r.y <= top + 6 && r.y + r.height >= top + 16;
        });
        EXPECT_NE(band, rects.end()) << top;
    }
}

TEST(PictureMask, IconShapeIsTheImageOpaquePixelsAtEverySize)
{
    // A 20 x 16 image: a transparent background around an opaque disc, one half-transparent
    // pixel (painted) and one opaque pixel in the transparent colour (not painted).
    ImagePixels image = Image(20, 16, [](int32 x, int32 y) -> uint32 {
        if (x == 10 && y == 8)
            return 0xFF777477;
        if (x == 3 && y == 2)
            return 0x40FF0000;
        double dx = x - 9.5, dy = y - 7.5;
        return dx * dx + dy * dy <= 36 ? 0xFF2080C0 : 0x00FFFFFF;
    });
    auto painted = [&image](int32 sx, int32 sy) {
        uint32 word = image.At(sx, sy);
        return (word >> 24) != 0 && (word & 0xFFFFFF) != 0x777477;
    };
    for (int32 size : {100, 150, 7}) {
        SCOPED_TRACE(size);
        BPicture picture = PictureOf({IconOp(image, BRect(0, 0, size, size))});
        ShapeMask mask = RenderPictureMask(PictureDataOf(picture), B_ORIGIN, size + 1, size + 1);
        // On screen the scaled image is filtered, so its soft edge reaches a little beyond the
        // shape; everything inside the shape is painted.
        ShapeMask drawn = PaintedPixels(picture, size + 1, size + 1);
        for (size_t i = 0; i < mask.bits.size(); i++)
            ASSERT_TRUE(!mask.bits[i] || drawn.bits[i]) << i;
        // Nearest neighbour: each pixel of the rectangle shows the image pixel under its centre.
        for (int32 y = 0; y <= size; y++)
            for (int32 x = 0; x <= size; x++) {
                int32 sx = int32(std::floor((x + 0.5) * 20 / (size + 1)));
                int32 sy = int32(std::floor((y + 0.5) * 16 / (size + 1)));
                ASSERT_EQ(mask.At(x, y), painted(sx, sy)) << x << "," << y;
            }
        ExpectRectanglesAreTheMask(mask, MaskRectangles(mask));
    }

    // Unscaled, the shape is exactly what the painter paints.
    BPicture unscaled = PictureOf({IconOp(image, BRect(0, 0, 19, 15))});
    EXPECT_EQ(RenderPictureMask(PictureDataOf(unscaled), B_ORIGIN, 20, 16).bits,
        PaintedPixels(unscaled, 20, 16).bits);

    // In an image without alpha only the transparent colour is cut out.
    ImagePixels rgb = Image(
        2, 1, [](int32 x, int32) { return x == 0 ? 0x00777477u : 0x00000000u; }, false);
    ShapeMask mask = RenderPictureMask(PictureDataOf(PictureOf({IconOp(rgb, BRect(0, 0, 3, 1))})),
        B_ORIGIN, 4, 2);
    EXPECT_EQ(mask.bits, (std::vector<uint8>{0, 0, 1, 1, 0, 0, 1, 1}));
}

TEST(PictureMask, OpaqueImageCoversTheWholeRectangle)
{
    ImagePixels opaque =
        Image(37, 23, [](int32 x, int32 y) { return 0xFF000000u | uint32(x * 7 + y); });
    ShapeMask mask =
        RenderPictureMask(PictureDataOf(PictureOf({IconOp(opaque, BRect(0, 0, 150, 150))})),
            B_ORIGIN, 151, 151);
    EXPECT_EQ(mask.bits, std::vector<uint8>(151 * 151, 1));
    EXPECT_EQ(MaskRectangles(mask), (std::vector<MaskRect>{{0, 0, 151, 151}}));
}

TEST(PictureMask, OffsetMovesTheShapeAndTheAreaCutsIt)
{
    BPicture picture = PictureOf({RoundRect(BRect(0, 0, 19, 9), 4, B_OP_COPY)});
    ShapeMask atOrigin = RenderPictureMask(PictureDataOf(picture), B_ORIGIN, 20, 10);
    ShapeMask moved = RenderPictureMask(PictureDataOf(picture), BPoint(12, 6), 24, 12);
    for (int32 y = 0; y < 12; y++)
        for (int32 x = 0; x < 24; x++) {
            bool expected = x >= 12 && y >= 6 && atOrigin.At(x - 12, y - 6);
            EXPECT_EQ(moved.At(x, y), expected) << x << "," << y;
        }
    // A solid low-colour pattern paints nothing in OVER mode, and an empty picture nothing at all.
    DrawOp low = RoundRect(BRect(0, 0, 19, 9), 0);
    low.fill = B_SOLID_LOW;
    EXPECT_EQ(RenderPictureMask(PictureDataOf(PictureOf({low})), B_ORIGIN, 20, 10).bits,
        std::vector<uint8>(200, 0));
    EXPECT_TRUE(
        MaskRectangles(RenderPictureMask(PictureDataOf(BPicture()), B_ORIGIN, 20, 10)).empty());
    EXPECT_TRUE(RenderPictureMask(PictureDataOf(picture), B_ORIGIN, 0, 0).bits.empty());
}

TEST(PictureMask, CopiesAreDeep)
{
    BPicture original = PictureOf({RoundRect(BRect(0, 0, 5, 5), 0)});
    BPicture copy(original);
    PictureDataOf(original).ops.clear();
    EXPECT_EQ(PictureDataOf(copy).ops.size(), 1u);
    BPicture assigned;
    assigned = copy;
    PictureDataOf(copy).ops.clear();
    EXPECT_EQ(PictureDataOf(assigned).ops.size(), 1u);
}
