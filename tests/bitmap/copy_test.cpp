// copy_bitmap and set_bitmap: rounding and clipping, the row path and the pixel path, the three
// rules, the same-space row copy, conversion with and without dither, and the platform fall-back.
#include "support/BitmapFixtures.h"

#include <gtest/gtest.h>

using namespace BExperimental;
using namespace fixtures;

namespace {

// A B_GRAY8-like ramp in B_RGBA32: pixel (x, y) is (x, y, 7, 255).
std::unique_ptr<BBitmap> ramp(int32 w, int32 h, color_space space = B_RGBA32)
{
    // Red and green carry the coordinates, so a copied pixel tells where it came from. They are
    // cast to uint8, so sides above 256 would repeat values.
    auto b = make(w, h, space);
    for (int32 y = 0; y < h; y++)
        for (int32 x = 0; x < w; x++)
            write(*b, x, y, {uint8(x), uint8(y), 7, 255});
    return b;
}

// Which source pixel each destination pixel holds, (-1, -1) for an untouched one (alpha 0).
std::pair<int, int> origin(const BBitmap& d, int32 x, int32 y)
{
    // This works only if the destination starts transparent and the source is opaque; otherwise a
    // copied pixel would pass for an untouched one.
    const rgb_color c = read(d, x, y);
    return c.alpha == 0 ? std::pair(-1, -1) : std::pair(int(c.red), int(c.green));
}

}  // namespace

TEST(CopyBitmap, RoundsAndClipsTheArea)
{
    struct Row {
        BRect rect;
        BPoint point;
        int32 dst_size;
        // The copied destination area and the source pixel at its top-left.
        int32 left, top, right, bottom, sx, sy;
    };
    // Edges round to the nearest pixel, halves up: in the first row 0.4, 0.6, 9.5 and 9.49 become
    // 0, 1, 10 and 9, so 11 columns and 9 rows are copied from (0, 1). Clipping one side shifts
    // the other: in the fourth row the source loses two columns and one row, which moves the
    // target from (1, 1) to (3, 2).
    const Row rows[] = {
        {BRect(0.4f, 0.6f, 9.5f, 9.49f), BPoint(0, 0), 20, 0, 0, 10, 8, 0, 1},
        {BRect(0, 0, 9, 9), BPoint(-3, 0), 20, 0, 0, 6, 9, 3, 0},
        {BRect(10, 10, 20, 20), BPoint(95, 0), 100, 95, 0, 99, 10, 10, 10},
        {BRect(-2, -1, 4, 4), BPoint(1, 1), 20, 3, 2, 7, 6, 0, 0},
        {BRect(0, 0, 5, 5), BPoint(18.6f, 17.5f), 20, 19, 18, 19, 19, 0, 0},
    };
    for (const Row& row : rows) {
        auto s = ramp(30, 30);
        auto d = make(row.dst_size, row.dst_size, B_RGBA32);
        // Every ramp pixel is opaque, so B_OP_OVER writes the whole clipped area and leaves no
        // holes of its own.
        ASSERT_EQ(copy_bitmap(d.get(), s.get(), row.rect, row.point, B_OP_OVER), B_OK);
        for (int32 y = 0; y < row.dst_size; y++) {
            for (int32 x = 0; x < row.dst_size; x++) {
                const bool inside = x >= row.left && x <= row.right && y >= row.top
                    && y <= row.bottom;
                const auto expected = inside
                    ? std::pair(row.sx + x - row.left, row.sy + y - row.top)
                    : std::pair(-1, -1);
                // ASSERT stops at the first wrong pixel; a shifted area could otherwise report
                // thousands.
                ASSERT_EQ(origin(*d, x, y), expected) << "at " << x << "," << y << " for rect "
                                                      << row.rect.left << "," << row.rect.top;
            }
        }
    }
}

TEST(CopyBitmap, RowPathCopiesExactlyTheRowsAndRawBytes)
{
    auto s = make(4, 6, B_RGB15), d = make(4, 6, B_RGB15);
    std::memset(bytes(*s), 0x11, size_t(s->BitsLength()));  // bit 15 clear in every word
    std::memset(bytes(*d), 0xee, size_t(d->BitsLength()));
    // The rectangle spans the full width of both bitmaps, 4 pixels or 8 bytes, and ends at row 2,
    // so rows 3 to 5 must keep 0xee.
    ASSERT_EQ(copy_bitmap(d.get(), s.get(), BRect(0, 0, 3, 2), BPoint(0, 0)), B_OK);
    for (int32 y = 0; y < 6; y++)
        EXPECT_EQ(get(*d, 0, y, 8), std::vector<uint8>(8, y <= 2 ? 0x11 : 0xee)) << y;

    // Any mask sends the copy pixel by pixel, whose writer sets bit 15.
    const std::vector<uint8> mask(24, 0);
    ASSERT_EQ(copy_bitmap(d.get(), s.get(), BRect(0, 0, 0, 0), BPoint(0, 0), B_OP_COPY,
                  mask.data()),
        B_OK);
    // The word 0x1111 gains bit 15 and becomes 0x9111, stored low byte first. The pixel is written
    // although its mask byte is 0, so under B_OP_COPY the mask does not hold pixels back.
    EXPECT_EQ(get(*d, 0, 0, 2), (std::vector<uint8>{0x11, 0x91}));
}

TEST(CopyBitmap, OverUsesTheMaskOrTheSourceAlpha)
{
    auto s = make(2, 1, B_RGBA32);
    put(*s, 0, 0, {1, 1, 1, 128});
    put(*s, 1, 0, {2, 2, 2, 127});
    auto d = make(2, 1, B_RGBA32);
    // Without a mask the source alpha decides, and the threshold lies between 127, which is
    // skipped, and 128, which is copied.
    ASSERT_EQ(copy_bitmap(d.get(), s.get(), BRect(0, 0, 1, 0), B_ORIGIN, B_OP_OVER), B_OK);
    EXPECT_EQ(get(*d, 0, 0, 4), (std::vector<uint8>{1, 1, 1, 128}));
    EXPECT_EQ(get(*d, 1, 0, 4), (std::vector<uint8>{0, 0, 0, 0}));

    const uint8 mask[2] = {127, 200};
    auto m = make(2, 1, B_RGBA32);
    // The mask replaces the alpha test: 127 drops the pixel with alpha 128, and 200 lets through
    // the one with alpha 127. The copied pixel keeps its own alpha, not the mask's value.
    ASSERT_EQ(copy_bitmap(m.get(), s.get(), BRect(0, 0, 1, 0), B_ORIGIN, B_OP_OVER, mask), B_OK);
    EXPECT_EQ(get(*m, 0, 0, 4), (std::vector<uint8>{0, 0, 0, 0}));
    EXPECT_EQ(get(*m, 1, 0, 4), (std::vector<uint8>{2, 2, 2, 127}));
}

TEST(CopyBitmap, EveryOtherModeBlends)
{
    const rgb_color under = {200, 100, 0, 255}, over = {0, 0, 100, 128};
    for (drawing_mode mode : {B_OP_ALPHA, B_OP_INVERT, B_OP_BLEND, drawing_mode(15)}) {
        auto s = make(1, 1, B_RGBA32), d = make(1, 1, B_RGBA32);
        write(*s, 0, 0, over);
        write(*d, 0, 0, under);
        ASSERT_EQ(copy_bitmap(d.get(), s.get(), BRect(0, 0, 0, 0), B_ORIGIN, mode), B_OK);
        // Without a mask the source's alpha, 128, is the blend amount; below, the mask's 30 takes
        // its place.
        EXPECT_EQ(read(*d, 0, 0), blend_color(under, over, 128)) << mode;

        const uint8 mask[1] = {30};
        // The first copy changed the destination, so it is reset before the masked blend.
        write(*d, 0, 0, under);
        ASSERT_EQ(copy_bitmap(d.get(), s.get(), BRect(0, 0, 0, 0), B_ORIGIN, mode, mask), B_OK);
        EXPECT_EQ(read(*d, 0, 0), blend_color(under, over, 30)) << mode;
    }
    // A blend that leaves no opacity stores the transparent colour.
    auto s = make(1, 1, B_RGBA32), d = make(1, 1, B_RGBA32);
    // The source alpha 1 is also the blend amount, and the destination adds no opacity of its own.
    write(*s, 0, 0, {50, 50, 50, 1});
    write(*d, 0, 0, {90, 90, 90, 0});
    ASSERT_EQ(copy_bitmap(d.get(), s.get(), BRect(0, 0, 0, 0), B_ORIGIN, B_OP_ALPHA), B_OK);
    EXPECT_EQ(read(*d, 0, 0), B_TRANSPARENT_COLOR);
}

TEST(CopyBitmap, SpacesWithoutPixelAccessCopyOnlyByRows)
{
    auto s = make(3, 3, B_RGB24), d = make(3, 3, B_RGB24);
    std::memset(bytes(*s), 9, size_t(s->BitsLength()));
    // Equal spaces and full rows need no pixel decoding, so this succeeds where B_OP_OVER below is
    // refused.
    EXPECT_EQ(copy_bitmap(d.get(), s.get(), BRect(0, 0, 2, 2), B_ORIGIN, B_OP_COPY), B_OK);
    EXPECT_EQ(get(*d, 2, 2, 3), (std::vector<uint8>{9, 9, 9}));
    // Cleared so that any byte written by the refused call would show.
    std::memset(bytes(*d), 0, size_t(d->BitsLength()));
    EXPECT_EQ(copy_bitmap(d.get(), s.get(), BRect(0, 0, 2, 2), B_ORIGIN, B_OP_OVER), B_BAD_VALUE);
    EXPECT_EQ(get(*d, 0, 0, 3), (std::vector<uint8>{0, 0, 0}));
}

TEST(CopyBitmap, BigEndian16BitGoesPixelByPixel)
{
    auto s = make(2, 2, B_RGB15_BIG), d = make(2, 2, B_RGB15_BIG);
    std::memset(bytes(*s), 0x01, size_t(s->BitsLength()));
    ASSERT_EQ(copy_bitmap(d.get(), s.get(), BRect(0, 0, 1, 1), B_ORIGIN), B_OK);
    // In big-endian order the high byte comes first, so setting bit 15 turns 0x01 into 0x81 in the
    // first byte. A raw row copy would have left 01 01.
    EXPECT_EQ(get(*d, 1, 1, 2), (std::vector<uint8>{0x81, 0x01}));
}

// Coordinates count from the first pixel whatever the bounds say, and nothing lands outside the
// destination's own pixels even when its bounds do not start at 0.
TEST(CopyBitmap, DestinationBoundsAwayFromTheOrigin)
{
    auto s = ramp(8, 8);
    BBitmap d(BRect(10, 10, 13, 13), B_RGBA32);
    // The destination is 4 by 4 pixels, so from (2, 2) only a 2 by 2 corner fits. Clipping against
    // the bounds' right edge of 13 instead of the width would write past the row.
    ASSERT_EQ(copy_bitmap(&d, s.get(), BRect(0, 0, 7, 7), BPoint(2, 2), B_OP_OVER), B_OK);
    EXPECT_EQ(origin(d, 2, 2), std::pair(0, 0));
    EXPECT_EQ(origin(d, 3, 3), std::pair(1, 1));
    EXPECT_EQ(origin(d, 1, 1), std::pair(-1, -1));
}

TEST(SetBitmap, SameSpaceCopiesRowsAndReportsShortDestinations)
{
    std::mt19937 rng(5);
    auto s = make(6, 4, B_RGBA32), d = make(6, 4, B_RGBA32);
    fill(*s, rng);
    EXPECT_EQ(set_bitmap(d.get(), s.get()), B_OK);
    EXPECT_EQ(contents(*d), contents(*s));

    auto shorter = make(6, 3, B_RGBA32);
    // The rows that fit are still copied, 3 rows of 6 * 4 bytes making 72, and B_ERROR reports the
    // missing one.
    EXPECT_EQ(set_bitmap(shorter.get(), s.get()), B_ERROR);
    const auto all = contents(*s);
    EXPECT_EQ(contents(*shorter), std::vector<uint8>(all.begin(), all.begin() + 72));

    auto padded = make(6, 4, B_RGBA32, 32);
    EXPECT_EQ(set_bitmap(padded.get(), s.get()), B_OK);
    // Row 3 starts at byte 96 here but at 72 in the source, so one block copy would misplace it.
    // Just the 24 pixel bytes are compared, not the padding.
    EXPECT_EQ(get(*padded, 0, 3, 24), get(*s, 0, 3, 24));
}

TEST(SetBitmap, ConvertsWithAndWithoutDither)
{
    auto s = make(6, 2, B_RGBA32);
    // Green 2 is below one 6-bit step, which is 4 in 8 bits, so plain conversion gives 0. With
    // dither the first pixel gives 0 and passes on 2; the next sees 2 + 2 = 4, gives 1 and leaves
    // nothing, hence the 0, 1 pattern.
    for (int32 i = 0; i < 12; i++)
        write(*s, i % 6, i / 6, {0, 2, 0, 255});
    auto plain = make(6, 2, B_RGB16);
    ASSERT_EQ(set_bitmap(plain.get(), s.get(), false), B_OK);
    auto dithered = make(6, 2, B_RGB16);
    ASSERT_EQ(set_bitmap(dithered.get(), s.get(), true), B_OK);
    for (int32 y = 0; y < 2; y++) {
        for (int32 x = 0; x < 6; x++) {
            uint16 p, q;
            // memcpy reads the 16-bit pixel without assuming that the byte pointer is aligned for
            // it.
            std::memcpy(&p, bytes(*plain) + y * plain->BytesPerRow() + 2 * x, 2);
            std::memcpy(&q, bytes(*dithered) + y * dithered->BytesPerRow() + 2 * x, 2);
            EXPECT_EQ(p, 0);
            EXPECT_EQ((q >> 5) & 63, x % 2) << "the remainder restarts with every row";
        }
    }
}

TEST(SetBitmap, FallsBackOnThePlatformConversion)
{
    // A space without pixel access on either side.
    auto s = make(2, 1, B_RGBA32);
    write(*s, 0, 0, {10, 20, 30, 255});
    write(*s, 1, 0, {40, 50, 60, 255});
    auto rgb24 = make(2, 1, B_RGB24);
    EXPECT_EQ(set_bitmap(rgb24.get(), s.get()), B_OK);
    // B_RGB24 stores blue first, so red 10, green 20, blue 30 reads back as 30, 20, 10.
    EXPECT_EQ(get(*rgb24, 0, 0, 6), (std::vector<uint8>{30, 20, 10, 60, 50, 40}));
    auto back = make(2, 1, B_RGBA32);
    EXPECT_EQ(set_bitmap(back.get(), rgb24.get()), B_OK);
    // The round trip is exact because the source was opaque: B_RGB24 has no alpha, and the way
    // back fills in 255.
    EXPECT_EQ(contents(*back), contents(*s));

    // A destination shorter than the source: the platform converts the whole source.
    auto tall = make(1, 3, B_RGB16);
    std::memset(bytes(*tall), 0xff, size_t(tall->BitsLength()));
    auto shortDst = make(1, 2, B_RGBA32);
    // This returns B_OK although the third source row has no place, unlike the same-space copy,
    // which answers B_ERROR.
    EXPECT_EQ(set_bitmap(shortDst.get(), tall.get()), B_OK);
    EXPECT_EQ(get(*shortDst, 0, 1, 4), (std::vector<uint8>{255, 255, 255, 255}));
}
