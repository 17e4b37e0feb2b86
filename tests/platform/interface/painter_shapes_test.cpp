// The painter's shapes, drawing modes, bitmaps and clipping, pixel by pixel on a real frame buffer.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <memory>
#include <set>
#include <thread>
#include <utility>

#include <interface/DrawingOps.h>
#include <server/Painter.h>

#include "support/ImagePixels.h"

using namespace BPrivate;

namespace {

constexpr uint32 kWhite = 0xFFFFFFFF;
constexpr uint32 kBlack = 0xFF000000;
const PixelRect kAll{0, 0, 1 << 20, 1 << 20};

DrawOp Shape(OpKind kind, BRect rect, float radius = 0)
{
    DrawOp op;
    op.kind = kind;
    op.rect = rect;
    op.xRadius = op.yRadius = radius;
    return op;
}

using PixelSet = std::set<std::pair<int32, int32>>;

// The pixels that differ from white.
PixelSet Painted(const FrameBuffer& buffer)
{
    PixelSet set;
    for (int32 y = 0; y < buffer.Height(); y++)
        for (int32 x = 0; x < buffer.Width(); x++)
            if (buffer.At(x, y) != kWhite)
                set.insert({x, y});
    return set;
}

PixelSet PaintedBy(const DrawOp& op, int32 size = 40)
{
    FrameBuffer buffer(size, size, kWhite);
    Paint(buffer, op, 0, 0, kAll);
    return Painted(buffer);
}

PixelSet Box(int32 left, int32 top, int32 right, int32 bottom)
{
    PixelSet set;
    for (int32 y = top; y <= bottom; y++)
        for (int32 x = left; x <= right; x++)
            set.insert({x, y});
    return set;
}

}  // namespace

TEST(PainterShapes, RectanglesAreInclusiveAndRoundToPixelCentres)
{
    struct Case {
        BRect rect;
        PixelSet expected;
    } cases[] = {
        {BRect(0, 0, 9, 9), Box(0, 0, 9, 9)}, {BRect(3, 4, 3, 4), Box(3, 4, 3, 4)},
        {BRect(2.4f, 2.6f, 5.4f, 5.5f), Box(2, 3, 5, 6)},
        {BRect(5, 5, 4, 9), {}},                 // right < left: nothing
        {BRect(-5, -5, 2, 1), Box(0, 0, 2, 1)},  // partly outside the buffer
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaintedBy(Shape(OpKind::FillRect, c.rect)), c.expected)
            << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom;

    PixelSet outline = Box(2, 2, 12, 8);
    for (auto p : Box(3, 3, 11, 7))
        outline.erase(p);
    EXPECT_EQ(PaintedBy(Shape(OpKind::StrokeRect, BRect(2, 2, 12, 8))), outline);

    DrawOp thick = Shape(OpKind::StrokeRect, BRect(2, 2, 12, 8));
    thick.penSize = 2;
    PixelSet ring = Box(2, 2, 12, 8);
    for (auto p : Box(4, 4, 10, 6))
        ring.erase(p);
    EXPECT_EQ(PaintedBy(thick), ring);
}

TEST(PainterShapes, RoundRectHasSymmetricCutCornersAndFullEdges)
{
    // One of the bar's pieces: 56 x 22 pixels with radius 6.
    PixelSet painted = PaintedBy(Shape(OpKind::FillRoundRect, BRect(5, 59, 60, 80), 6), 90);
    for (auto [x, y] : painted) {
        ASSERT_TRUE(x >= 5 && x <= 60 && y >= 59 && y <= 80) << x << "," << y;
        // Mirror images across both axes are painted too.
        EXPECT_TRUE(painted.count({65 - x, y}) && painted.count({x, 139 - y})) << x << "," << y;
    }
    // The straight parts of the edges reach the rectangle; the corner pixels are cut away.
    for (int32 y = 65; y <= 74; y++)
        EXPECT_TRUE(painted.count({5, y}) && painted.count({60, y})) << y;
    for (int32 x = 11; x <= 54; x++)
        EXPECT_TRUE(painted.count({x, 59}) && painted.count({x, 80})) << x;
    for (auto corner : {std::pair{5, 59}, {6, 59}, {5, 60}, {60, 59}, {5, 80}, {60, 80}})
        EXPECT_FALSE(painted.count(corner)) << corner.first << "," << corner.second;
    // A radius larger than the rectangle is an ellipse, zero radius a plain rectangle.
    EXPECT_EQ(PaintedBy(Shape(OpKind::FillRoundRect, BRect(1, 1, 20, 12), 100)),
        PaintedBy(Shape(OpKind::FillEllipse, BRect(1, 1, 20, 12))));
    EXPECT_EQ(PaintedBy(Shape(OpKind::FillRoundRect, BRect(1, 1, 20, 12), 0)), Box(1, 1, 20, 12));

    // The stroke is the fill's rim: inside the fill, its outermost pixels, a hole in the middle.
    PixelSet stroke = PaintedBy(Shape(OpKind::StrokeRoundRect, BRect(5, 5, 30, 20), 6));
    PixelSet fill = PaintedBy(Shape(OpKind::FillRoundRect, BRect(5, 5, 30, 20), 6));
    for (auto p : stroke)
        EXPECT_TRUE(fill.count(p));
    EXPECT_FALSE(stroke.count({17, 12}));
    EXPECT_TRUE(stroke.count({5, 12}) && stroke.count({17, 5}));
}

TEST(PainterShapes, EllipsesStayInsideTheirRectangleAndTouchEveryEdge)
{
    for (BRect rect :
        {BRect(2, 3, 30, 15), BRect(4, 4, 24, 24), BRect(1, 1, 2, 9), BRect(7, 7, 7, 7)}) {
        PixelSet fill = PaintedBy(Shape(OpKind::FillEllipse, rect));
        int32 l = int32(rect.left), t = int32(rect.top), r = int32(rect.right),
              b = int32(rect.bottom);
        bool left = false, top = false, right = false, bottom = false;
        for (auto [x, y] : fill) {
            ASSERT_TRUE(x >= l && x <= r && y >= t && y <= b) << x << "," << y;
            left |= x == l;
            right |= x == r;
            top |= y == t;
            bottom |= y == b;
        }
        EXPECT_TRUE(left && top && right && bottom) << l << "," << t << "," << r << "," << b;
        // The corners of a rectangle larger than 2 pixels are outside.
        if (r - l > 2 && b - t > 2) {
            EXPECT_FALSE(fill.count({l, t}) || fill.count({r, b}));
        }

        PixelSet stroke = PaintedBy(Shape(OpKind::StrokeEllipse, rect));
        for (auto [x, y] : stroke) {
            EXPECT_TRUE(fill.count({x, y}));
            // Every stroke pixel lies at the fill's border (a 4-neighbour outside the fill).
            EXPECT_TRUE(!fill.count({x - 1, y}) || !fill.count({x + 1, y})
                || !fill.count({x, y - 1}) || !fill.count({x, y + 1}))
                << x << "," << y;
        }
        // ... and every border pixel of the fill is stroked: the outline has no gaps.
        for (auto [x, y] : fill) {
            if (!fill.count({x - 1, y}) || !fill.count({x + 1, y}) || !fill.count({x, y - 1})
                || !fill.count({x, y + 1})) {
                EXPECT_TRUE(stroke.count({x, y})) << x << "," << y;
            }
        }
    }
}

TEST(PainterShapes, LinesJoinTheirEndsAndPaintEachPixelOnce)
{
    DrawOp line;
    line.kind = OpKind::StrokeLine;
    line.from = BPoint(2, 3);
    line.to = BPoint(17, 9);
    PixelSet painted = PaintedBy(line);
    EXPECT_TRUE(painted.count({2, 3}) && painted.count({17, 9}));
    EXPECT_EQ(painted.size(), 16u);  // one pixel per column of a shallow line
    for (int32 x = 2; x <= 17; x++) {
        int32 inColumn = 0;
        for (auto p : painted)
            inColumn += p.first == x;
        EXPECT_EQ(inColumn, 1) << x;
    }

    // A wide pen's dots overlap; INVERT would undo a pixel painted twice.
    line.penSize = 3;
    line.mode = B_OP_INVERT;
    FrameBuffer buffer(40, 40, kWhite);
    Paint(buffer, line, 0, 0, kAll);
    for (int32 y = 0; y < 40; y++)
        for (int32 x = 0; x < 40; x++)
            EXPECT_TRUE(buffer.At(x, y) == kWhite || buffer.At(x, y) == kBlack) << x << "," << y;
    EXPECT_TRUE(buffer.At(2, 3) == kBlack && buffer.At(1, 2) == kBlack
        && buffer.At(10, 6) == kBlack);
}

TEST(PainterShapes, DrawingModesComposeSolidAndPatternedFills)
{
    constexpr uint32 kGrey = 0xFF404040;
    const rgb_color high = {200, 100, 50, 255};
    const rgb_color low = {10, 20, 30, 255};
    struct Case {
        drawing_mode mode;
        pattern fill;
        rgb_color highColor;
        uint32 expectedHigh;  // a pixel under a high bit of the pattern
        uint32 expectedLow;   // a pixel under a low bit
    } cases[] = {
        {B_OP_COPY, B_MIXED_COLORS, high, 0xFFC86432, 0xFF0A141E},
        // COPY writes a shape's colour opaque, whatever its alpha, and the low colour for SOLID_LOW.
        {B_OP_COPY, B_SOLID_HIGH, rgb_color{200, 100, 50, 100}, 0xFFC86432, 0xFFC86432},
        {B_OP_COPY, B_SOLID_LOW, high, 0xFF0A141E, 0xFF0A141E},
        {B_OP_OVER, B_MIXED_COLORS, high, 0xFFC86432, kGrey},
        {B_OP_OVER, B_SOLID_HIGH, B_TRANSPARENT_COLOR, kGrey, kGrey},
        {B_OP_ERASE, B_MIXED_COLORS, high, 0xFF0A141E, kGrey},
        {B_OP_INVERT, B_MIXED_COLORS, high, 0xFFBFBFBF, kGrey},
        {B_OP_ADD, B_SOLID_HIGH, high, 0xFFFFA472, 0xFFFFA472},
        {B_OP_SUBTRACT, B_SOLID_HIGH, high, 0xFF00000E, 0xFF00000E},
        {B_OP_BLEND, B_SOLID_HIGH, high, 0xFF845239, 0xFF845239},
        {B_OP_MIN, B_SOLID_HIGH, high, 0xFF404032, 0xFF404032},
        {B_OP_MAX, B_SOLID_HIGH, high, 0xFFC86440, 0xFFC86440},
        {B_OP_ALPHA, B_SOLID_HIGH, rgb_color{255, 255, 255, 128}, 0xFFA0A0A0, 0xFFA0A0A0},
        {B_OP_ALPHA, B_SOLID_HIGH, rgb_color{255, 255, 255, 0}, kGrey, kGrey},
    };
    for (const Case& c : cases) {
        FrameBuffer buffer(8, 8, kGrey);
        DrawOp op = Shape(OpKind::FillRect, BRect(0, 0, 7, 7));
        op.mode = c.mode;
        op.fill = c.fill;
        op.high = c.highColor;
        op.low = low;
        Paint(buffer, op, 0, 0, kAll);
        // B_MIXED_COLORS starts each even row with a high bit.
        EXPECT_EQ(buffer.At(0, 0), c.expectedHigh) << "mode " << c.mode;
        EXPECT_EQ(buffer.At(1, 0), c.expectedLow) << "mode " << c.mode;
    }

    // SELECT swaps the high and low colours where it paints and leaves other colours alone.
    FrameBuffer buffer(3, 1, 0xFFC86432);
    buffer.Bits()[1] = 0xFF0A141E;
    buffer.Bits()[2] = kGrey;
    DrawOp select = Shape(OpKind::FillRect, BRect(0, 0, 2, 0));
    select.mode = B_OP_SELECT;
    select.high = high;
    select.low = low;
    Paint(buffer, select, 0, 0, kAll);
    EXPECT_EQ(buffer.At(0, 0), 0xFF0A141Eu);
    EXPECT_EQ(buffer.At(1, 0), 0xFFC86432u);
    EXPECT_EQ(buffer.At(2, 0), kGrey);
}

TEST(PainterShapes, ClipAndOriginBoundWhatIsPainted)
{
    FrameBuffer buffer(30, 30, kWhite);
    PixelRect clip{10, 10, 19, 14};
    PixelRect painted =
        Paint(buffer, Shape(OpKind::FillRect, BRect(-100, -100, 100, 100)), 5, 5, clip);
    EXPECT_EQ(Painted(buffer), Box(10, 10, 19, 14));
    EXPECT_TRUE(painted.left == 10 && painted.top == 10 && painted.right == 19
        && painted.bottom == 14);

    // The origin moves view coordinates into the window.
    FrameBuffer moved(30, 30, kWhite);
    Paint(moved, Shape(OpKind::FillRect, BRect(0, 0, 2, 2)), 20, 7, kAll);
    EXPECT_EQ(Painted(moved), Box(20, 7, 22, 9));

    // An empty clip, an empty buffer and a shape wholly outside paint nothing and report nothing.
    FrameBuffer untouched(30, 30, kWhite);
    EXPECT_TRUE(Paint(untouched, Shape(OpKind::FillRect, BRect(0, 0, 29, 29)), 0, 0, PixelRect{})
                    .IsEmpty());
    EXPECT_TRUE(
        Paint(untouched, Shape(OpKind::FillEllipse, BRect(40, 40, 60, 60)), 0, 0, kAll).IsEmpty());
    EXPECT_TRUE(Painted(untouched).empty());
    FrameBuffer empty;
    EXPECT_TRUE(Paint(empty, Shape(OpKind::FillRect, BRect(0, 0, 5, 5)), 0, 0, kAll).IsEmpty());
}

TEST(PainterShapes, FrameBufferResizeKeepsTheOverlap)
{
    FrameBuffer buffer(4, 3, kWhite);
    Paint(buffer, Shape(OpKind::FillRect, BRect(0, 0, 3, 2)), 0, 0, kAll);
    buffer.Resize(6, 2, 0xFF123456);
    ASSERT_EQ(buffer.Width(), 6);
    ASSERT_EQ(buffer.Height(), 2);
    EXPECT_EQ(buffer.BytesPerRow(), 24);
    EXPECT_EQ(buffer.At(3, 1), kBlack);
    EXPECT_EQ(buffer.At(4, 0), 0xFF123456u);
    buffer.Resize(-3, 5);
    EXPECT_EQ(buffer.Width(), 0);
}

// Copies share their pixels until one is written. A copy that another thread reads and lets go
// is read before the pixels are written in place (ThreadSanitizer checks the order: only the
// count of holders orders the two threads here).
TEST(PainterShapes, FrameBufferCopiesShareUntilWrittenAndAreReadBeforeAWriteInPlace)
{
    FrameBuffer buffer(4, 3, kWhite);
    const FrameBuffer kept = buffer;
    EXPECT_EQ(kept.Bits(), std::as_const(buffer).Bits());
    buffer.Fill(kBlack);
    EXPECT_EQ(kept.At(1, 1), kWhite);
    EXPECT_EQ(buffer.At(1, 1), kBlack);

    const uint32* pixels = std::as_const(buffer).Bits();
    std::atomic<bool> letGo = false;
    uint32 seen = 0;
    std::thread reader([copy = FrameBuffer(buffer), &letGo, &seen]() mutable {
        seen = copy.At(1, 1);
        copy = FrameBuffer();
        letGo.store(true, std::memory_order_relaxed);
    });
    while (!letGo.load(std::memory_order_relaxed))
        std::this_thread::yield();
    buffer.Fill(kWhite);
    EXPECT_EQ(std::as_const(buffer).Bits(), pixels);  // in place: no copy holds them now
    reader.join();
    EXPECT_EQ(seen, kBlack);
}

namespace {

FrameBuffer DrawImage(const ImagePixels& image, drawing_mode mode, BRect source, BRect destination,
    uint32 background, int32 width = 16, int32 height = 8)
{
    FrameBuffer buffer(width, height, background);
    DrawOp op;
    op.kind = OpKind::DrawBitmap;
    op.mode = mode;
    op.image = image;
    op.source = source;
    op.rect = destination;
    Paint(buffer, op, 0, 0, kAll);
    return buffer;
}

int Channel(uint32 word, int shift)
{
    return int((word >> shift) & 0xFF);
}

}  // namespace

TEST(PainterShapes, UnscaledBitmapsKeepEveryPixelAndItsAlpha)
{
    // 4 x 2 words: the top row red, green, blue, transparent; the bottom row grey, white, half
    // transparent black, and an opaque pixel of the transparent colour.
    const ImagePixels image = ImageOf(4, 2,
        {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x00123456, 0xFF808080, 0xFFFFFFFF, 0x80000000,
            0xFF777477});
    const uint32 kGrey = 0xFF404040;

    // COPY writes each pixel as it is, alpha included, the transparent colour too.
    FrameBuffer copy = DrawImage(image, B_OP_COPY, BRect(0, 0, 3, 1), BRect(2, 3, 5, 4), kGrey);
    for (int32 y = 0; y < 2; y++)
        for (int32 x = 0; x < 4; x++)
            EXPECT_EQ(copy.At(x + 2, y + 3), image.At(x, y)) << x << "," << y;
    EXPECT_EQ(copy.At(6, 3), kGrey);
    EXPECT_EQ(copy.At(1, 3), kGrey);
    // An image without alpha is copied opaque.
    ImagePixels noAlpha = image;
    noAlpha.hasAlpha = false;
    FrameBuffer opaque = DrawImage(noAlpha, B_OP_COPY, BRect(0, 0, 3, 1), BRect(2, 3, 5, 4), kGrey);
    for (int32 y = 0; y < 2; y++)
        for (int32 x = 0; x < 4; x++)
            EXPECT_EQ(opaque.At(x + 2, y + 3), image.At(x, y) | 0xFF000000u) << x << "," << y;

    // OVER leaves the fully transparent pixel and the transparent colour unpainted and lays the
    // half transparent one over what is there.
    FrameBuffer over = DrawImage(image, B_OP_OVER, BRect(0, 0, 3, 1), BRect(0, 0, 3, 1), kGrey);
    EXPECT_EQ(over.At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(over.At(3, 0), kGrey);
    EXPECT_EQ(over.At(2, 1), 0xFF202020u);
    EXPECT_EQ(over.At(3, 1), kGrey);
    // ALPHA blends by the pixel's alpha; over a transparent pixel the result keeps that alpha.
    FrameBuffer alpha =
        DrawImage(image, B_OP_ALPHA, BRect(0, 0, 3, 1), BRect(0, 0, 3, 1), 0xFFFFFFFF);
    EXPECT_EQ(alpha.At(2, 1), 0xFF7F7F7Fu);
    EXPECT_EQ(alpha.At(3, 0), 0xFFFFFFFFu);
    FrameBuffer clear =
        DrawImage(image, B_OP_ALPHA, BRect(0, 0, 3, 1), BRect(0, 0, 3, 1), 0x00000000);
    EXPECT_EQ(clear.At(2, 1), 0x80000000u);
    EXPECT_EQ(clear.At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(clear.At(3, 0), 0x00000000u);

    // A source rectangle picks a part of the image: column 2 at (5, 5).
    FrameBuffer part = DrawImage(image, B_OP_COPY, BRect(2, 0, 2, 1), BRect(5, 5, 5, 6), kGrey);
    EXPECT_EQ(part.At(5, 5), 0xFF0000FFu);
    EXPECT_EQ(part.At(5, 6), 0x80000000u);
    EXPECT_EQ(part.At(4, 5), kGrey);
    EXPECT_EQ(part.At(6, 5), kGrey);
    // A source rectangle outside the image draws nothing.
    FrameBuffer outside =
        DrawImage(image, B_OP_COPY, BRect(10, 10, 12, 12), BRect(0, 0, 15, 7), kGrey);
    EXPECT_EQ(outside.At(0, 0), kGrey);
}

TEST(PainterShapes, ScaledBitmapsAreFilteredWithoutFringes)
{
    const uint32 kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;
    const ImagePixels checker = ImageOf(2, 2, {kBlack, kWhite, kWhite, kBlack});
    struct Case {
        const char* name;
        BRect destination;
        int32 row;
        std::vector<int> grey;  // the row's expected grey levels, ±2
    };
    const Case cases[] = {
        // Growing twice interpolates between pixel centres; the border pixels extend outwards.
        {"grown twice", BRect(0, 0, 3, 3), 0, {0, 64, 191, 255}},
        {"grown twice, last row", BRect(0, 0, 3, 3), 3, {255, 191, 64, 0}},
        // Shrinking averages the area: half black, half white.
        {"shrunk to one pixel", BRect(0, 0, 0, 0), 0, {128}},
        {"shrunk in width only", BRect(0, 0, 0, 1), 1, {128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameBuffer out =
            DrawImage(checker, B_OP_COPY, BRect(0, 0, 1, 1), c.destination, 0xFF0000FF);
        for (size_t x = 0; x < c.grey.size(); x++) {
            const uint32 p = out.At(int32(x), c.row);
            EXPECT_EQ(p >> 24, 0xFFu) << x;
            for (int shift : {16, 8, 0})
                EXPECT_NEAR(Channel(p, shift), c.grey[x], 2) << x;
        }
        EXPECT_EQ(out.At(int32(c.grey.size()), c.row), 0xFF0000FFu);
    }

    // A checker of single pixels shrunk to half averages each 2 x 2 block: grey everywhere,
    // where sampling would keep only black or white.
    const ImagePixels fine = ImageOf(4, 4,
        {kBlack, kWhite, kBlack, kWhite, kWhite, kBlack, kWhite, kBlack, kBlack, kWhite, kBlack,
            kWhite, kWhite, kBlack, kWhite, kBlack});
    FrameBuffer half = DrawImage(fine, B_OP_COPY, BRect(0, 0, 3, 3), BRect(0, 0, 1, 1), 0xFF0000FF);
    for (int32 y = 0; y < 2; y++)
        for (int32 x = 0; x < 2; x++)
            EXPECT_NEAR(Channel(half.At(x, y), 8), 128, 2) << x << "," << y;

    // Next to transparent pixels the colour stays the opaque pixel's (no green from the
    // transparent one's colour channels); only alpha fades.
    const ImagePixels edge = ImageOf(2, 1, {0xFFFF0000, 0x0000FF00});
    FrameBuffer grown =
        DrawImage(edge, B_OP_COPY, BRect(0, 0, 1, 0), BRect(0, 0, 7, 0), 0xFF0000FF);
    int faded = 0;
    for (int32 x = 0; x < 8; x++) {
        const uint32 p = grown.At(x, 0);
        if (p >> 24 == 0)
            continue;
        faded += p >> 24 < 255;
        EXPECT_EQ(p & 0x00FFFFFF, 0x00FF0000u) << x;
    }
    EXPECT_GT(faded, 0);
    // Laid over white, the same edge goes from red to white through pinks, never darker.
    FrameBuffer over = DrawImage(edge, B_OP_OVER, BRect(0, 0, 1, 0), BRect(0, 0, 7, 0), kWhite);
    for (int32 x = 0; x < 8; x++) {
        const uint32 p = over.At(x, 0);
        EXPECT_EQ(Channel(p, 16), 255) << x;
        EXPECT_EQ(Channel(p, 8), Channel(p, 0)) << x;
    }
    // In an image without alpha the transparent colour is unpainted under OVER, so it does not
    // bleed grey into its neighbour either.
    const ImagePixels keyed = ImageOf(2, 1, {0xFFFF0000, 0xFF777477}, false);
    FrameBuffer keyedOver =
        DrawImage(keyed, B_OP_OVER, BRect(0, 0, 1, 0), BRect(0, 0, 7, 0), kWhite);
    EXPECT_EQ(keyedOver.At(7, 0), kWhite);
    for (int32 x = 0; x < 8; x++)
        EXPECT_EQ(Channel(keyedOver.At(x, 0), 8), Channel(keyedOver.At(x, 0), 0)) << x;
}

// Scaled images are kept between draws: what is drawn must still be what the image holds now,
// in the mode and the part of the destination asked for.
TEST(PainterShapes, ScaledBitmapsFollowTheirPixelsModeAndClip)
{
    const uint32 kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGrey = 0xFF404040;
    const ImagePixels image = ImageOf(2, 2, {kRed, kRed, kRed, kRed});
    auto words = std::const_pointer_cast<std::vector<uint32>>(
        std::static_pointer_cast<const std::vector<uint32>>(image.storage));
    auto allOf = [](const FrameBuffer& buffer, int32 size, uint32 word) {
        for (int32 y = 0; y < size; y++)
            for (int32 x = 0; x < size; x++)
                if (buffer.At(x, y) != word)
                    return false;
        return true;
    };
    EXPECT_TRUE(allOf(DrawImage(image, B_OP_COPY, BRect(0, 0, 1, 1), BRect(0, 0, 4, 4), kGrey), 5,
        kRed));
    // The same words changed in place, the same size again: the new colour.
    std::fill(words->begin(), words->end(), kBlue);
    EXPECT_TRUE(allOf(DrawImage(image, B_OP_COPY, BRect(0, 0, 1, 1), BRect(0, 0, 4, 4), kGrey), 5,
        kBlue));
    // One pixel changed: the drawing changes near it and stays where it is far.
    (*words)[3] = kRed;
    FrameBuffer one = DrawImage(image, B_OP_COPY, BRect(0, 0, 1, 1), BRect(0, 0, 4, 4), kGrey);
    EXPECT_EQ(one.At(4, 4), kRed);
    EXPECT_EQ(one.At(0, 0), kBlue);

    // Drawn under COPY, the transparent colour of an image without alpha is a colour; under OVER,
    // next, it is unpainted and shows what lies below.
    const ImagePixels keyed = ImageOf(2, 1, {0xFFFF0000, 0xFF777477}, false);
    FrameBuffer copy = DrawImage(keyed, B_OP_COPY, BRect(0, 0, 1, 0), BRect(0, 0, 7, 0), kWhite);
    EXPECT_EQ(copy.At(7, 0), 0xFF777477u);
    FrameBuffer over = DrawImage(keyed, B_OP_OVER, BRect(0, 0, 1, 0), BRect(0, 0, 7, 0), kWhite);
    EXPECT_EQ(over.At(7, 0), kWhite);
    for (int32 x = 0; x < 8; x++)
        EXPECT_EQ(Channel(over.At(x, 0), 8), Channel(over.At(x, 0), 0)) << x;  // no grey

    // A clip that leaves a part shows that part as the whole drawing shows it.
    const ImagePixels ramp = ImageOf(4, 1, {0xFF000000, 0xFF505050, 0xFFA0A0A0, 0xFFFFFFFF});
    FrameBuffer whole = DrawImage(ramp, B_OP_COPY, BRect(0, 0, 3, 0), BRect(0, 0, 9, 0), kGrey);
    for (int32 from : {5, 2, 0}) {
        FrameBuffer part(16, 8, kGrey);
        DrawOp op;
        op.kind = OpKind::DrawBitmap;
        op.image = ramp;
        op.source = BRect(0, 0, 3, 0);
        op.rect = BRect(0, 0, 9, 0);
        Paint(part, op, 0, 0, PixelRect{from, 0, 9, 0});
        for (int32 x = 0; x < 10; x++)
            EXPECT_EQ(part.At(x, 0), x < from ? kGrey : whole.At(x, 0)) << from << ": " << x;
    }
}

TEST(PainterShapes, HugeAndInvalidCoordinatesPaintOnlyWhatIsVisible)
{
    const float huge = 1e9f;
    DrawOp fill = Shape(OpKind::FillRect, BRect(-huge, -huge, huge, huge));
    EXPECT_EQ(PaintedBy(fill, 20), Box(0, 0, 19, 19));
    // The middle of an enormous ellipse covers the buffer; its rim is far away.
    DrawOp ellipse = Shape(OpKind::FillEllipse, BRect(-huge, -huge, huge, huge));
    EXPECT_EQ(PaintedBy(ellipse, 20), Box(0, 0, 19, 19));
    EXPECT_TRUE(
        PaintedBy(Shape(OpKind::StrokeEllipse, BRect(-huge, -huge, huge, huge)), 20).empty());

    DrawOp line;
    line.kind = OpKind::StrokeLine;
    line.from = BPoint(-huge, 5);
    line.to = BPoint(huge, 5);
    EXPECT_EQ(PaintedBy(line, 20), Box(0, 5, 19, 5));
    line.from = BPoint(-huge, -huge);
    line.to = BPoint(huge, huge);
    PixelSet diagonal = PaintedBy(line, 20);
    EXPECT_EQ(diagonal.size(), 20u);
    EXPECT_TRUE(diagonal.count({0, 0}) && diagonal.count({19, 19}));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(PaintedBy(Shape(OpKind::FillRect, BRect(nan, 0, 5, 5)), 20), Box(0, 0, 5, 5));
    EXPECT_TRUE(PaintedBy(Shape(OpKind::FillRoundRect, BRect(nan, nan, nan, nan), nan), 20).size()
        <= 1);

    // A bitmap stretched over an enormous rectangle samples only the visible pixels.
    auto words = std::make_shared<std::vector<uint32>>(4, 0xFF102030);
    DrawOp bitmap;
    bitmap.kind = OpKind::DrawBitmap;
    bitmap.image.width = bitmap.image.height = bitmap.image.wordsPerRow = 2;
    bitmap.image.pixels = words->data();
    bitmap.image.storage = words;
    bitmap.source = BRect(0, 0, 1, 1);
    bitmap.rect = BRect(-huge, -huge, huge, huge);
    EXPECT_EQ(PaintedBy(bitmap, 20), Box(0, 0, 19, 19));
}
