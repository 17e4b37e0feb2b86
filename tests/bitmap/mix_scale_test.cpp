// mix_bitmaps and scale_bitmap: the mixing formula per method, transparency markers, refused
// inputs, the box average and the mapping of rows and columns, and scaling across spaces.
#include "support/BitmapFixtures.h"

#include <gtest/gtest.h>

using namespace BExperimental;
using namespace fixtures;

namespace {

// Runs a single byte of each source through mix_bitmaps. A B_GRAY8 pixel is one byte, so the
// result is the bare formula with no fields or alpha involved.
uint8 mix_one_byte(uint8 p, uint8 q, uint8 amount)
{
    auto a = make(1, 1, B_GRAY8), b = make(1, 1, B_GRAY8), d = make(1, 1, B_GRAY8);
    bytes(*a)[0] = p;
    bytes(*b)[0] = q;
    EXPECT_EQ(mix_bitmaps(d.get(), a.get(), b.get(), amount), B_OK);
    return bytes(*d)[0];
}

// The same for one 16-bit pixel, so the space must be one with two bytes per pixel. The words are
// copied in and out in the host's byte order.
uint16 mix_words(color_space space, uint16 p, uint16 q, uint8 amount)
{
    auto a = make(1, 1, space), b = make(1, 1, space), d = make(1, 1, space);
    std::memcpy(bytes(*a), &p, 2);
    std::memcpy(bytes(*b), &q, 2);
    EXPECT_EQ(mix_bitmaps(d.get(), a.get(), b.get(), amount), B_OK);
    uint16 r;
    std::memcpy(&r, bytes(*d), 2);
    return r;
}

}  // namespace

TEST(MixBitmaps, BytewiseFormula)
{
    // The formula is (p * (255 - amount) + q * amount) / 255, rounded down: (200 * 127 + 100 *
    // 128) / 255 = 38200 / 255 = 149.
    EXPECT_EQ(mix_one_byte(200, 100, 128), 149);
    EXPECT_EQ(mix_one_byte(0, 255, 128), 128);
    EXPECT_EQ(mix_one_byte(255, 0, 1), 254);
    EXPECT_EQ(mix_one_byte(17, 201, 0), 17);
    EXPECT_EQ(mix_one_byte(17, 201, 255), 201);
}

// Amount 0 must give the first source and 255 the second, bit for bit. The formula allows this
// because p * 255 / 255 is exactly p.
TEST(MixBitmaps, EndpointsReproduceTheSources)
{
    std::mt19937 rng(11);
    for (color_space space : {B_RGBA32, B_RGB16, B_RGB24}) {
        auto a = make(7, 5, space), b = make(7, 5, space), d = make(7, 5, space);
        fill(*a, rng);
        fill(*b, rng);
        ASSERT_EQ(mix_bitmaps(d.get(), a.get(), b.get(), 0), B_OK);
        EXPECT_EQ(contents(*d), contents(*a)) << space;
        ASSERT_EQ(mix_bitmaps(d.get(), a.get(), b.get(), 255), B_OK);
        EXPECT_EQ(contents(*d), contents(*b)) << space;
    }
}

TEST(MixBitmaps, Words565MixFieldByField)
{
    // red 31 / 0, green 0 / 63, blue 10 / 20, amount 128.
    const uint16 p = uint16(31 << 11 | 10), q = uint16(63 << 5 | 20);
    // Red is 31 * 127 / 255 = 15, green 63 * 128 / 255 = 31 and blue (10 * 127 + 20 * 128) / 255 =
    // 15. Mixing the two bytes of the word instead would split green, which lies across both.
    EXPECT_EQ(mix_words(B_RGB16, p, q, 128), uint16(15 << 11 | 31 << 5 | 15));
}

TEST(MixBitmaps, Words555KeepTransparencyMarkers)
{
    for (color_space space : {B_RGB15, B_RGBA15}) {
        for (uint8 amount : {0, 77, 255}) {
            // Where one source holds the marker, the other source's word is taken unchanged
            // whatever the amount, even at 0 or 255. Its bit 15 stays as it was, clear in 0x1234.
            EXPECT_EQ(mix_words(space, B_TRANSPARENT_MAGIC_RGBA15, 0x1234, amount), 0x1234);
            EXPECT_EQ(mix_words(space, 0x4321, B_TRANSPARENT_MAGIC_RGBA15, amount), 0x4321);
            EXPECT_EQ(mix_words(space, B_TRANSPARENT_MAGIC_RGBA15, B_TRANSPARENT_MAGIC_RGBA15,
                          amount),
                B_TRANSPARENT_MAGIC_RGBA15);
        }
        // Blue mixes to (1 * 127 + 3 * 128) / 255 = 2. Both inputs have bit 15 clear, so the
        // 0x8000 in the result comes from the mixing itself.
        EXPECT_EQ(mix_words(space, 0x0001, 0x0003, 128), 0x8002) << "bit 15 is always set";
    }
}

TEST(MixBitmaps, PaletteMixesColoursAndKeepsTheTransparentIndex)
{
    const color_map* map = system_colors();
    auto a = make(3, 1, B_CMAP8), b = make(3, 1, B_CMAP8), d = make(3, 1, B_CMAP8);
    const uint8 ia[3] = {B_TRANSPARENT_MAGIC_CMAP8, 40, 250};
    const uint8 ib[3] = {40, B_TRANSPARENT_MAGIC_CMAP8, 0};
    std::memcpy(bytes(*a), ia, 3);
    std::memcpy(bytes(*b), ib, 3);
    // Amount 0 would normally select the first source alone, yet pixel 0 yields 40 from the second
    // because the first is transparent there.
    ASSERT_EQ(mix_bitmaps(d.get(), a.get(), b.get(), 0), B_OK);
    EXPECT_EQ(bytes(*d)[0], 40);
    EXPECT_EQ(bytes(*d)[1], 40);
    const rgb_color c = map->color_list[250];
    // An ordinary pixel is mixed as a colour and then looked up again by its 15-bit key, five bits
    // per channel with red on top. Even at amount 0 the result is therefore the index the map
    // gives for that colour, which need not be 250 itself.
    EXPECT_EQ(bytes(*d)[2], map->index_map[(c.red >> 3) << 10 | (c.green >> 3) << 5 | c.blue >> 3]);
}

TEST(MixBitmaps, RefusesMismatchesAndUnhandledSpacesWithoutWriting)
{
    struct Row {
        color_space dst, a, b;
        int32 a_width;
    };
    // A width of 5 makes the first source 40 bytes against 32 for the others. The last three rows
    // agree in all three spaces and are still refused, because big-endian 16-bit words are not
    // mixed.
    const Row rows[] = {
        {B_RGBA32, B_RGBA32, B_RGBA32, 5},  // length differs
        {B_RGBA32, B_RGB32, B_RGBA32, 4},   // space differs
        {B_RGBA32, B_RGBA32, B_RGB32, 4},
        {B_RGB16_BIG, B_RGB16_BIG, B_RGB16_BIG, 4},
        {B_RGB15_BIG, B_RGB15_BIG, B_RGB15_BIG, 4},
        {B_RGBA15_BIG, B_RGBA15_BIG, B_RGBA15_BIG, 4},
    };
    for (const Row& row : rows) {
        auto d = make(4, 2, row.dst), a = make(row.a_width, 2, row.a), b = make(4, 2, row.b);
        // A fill pattern in the destination and different bytes in the first source make a write
        // before the refusal visible.
        std::memset(bytes(*d), 0x5a, size_t(d->BitsLength()));
        std::memset(bytes(*a), 1, size_t(a->BitsLength()));
        EXPECT_EQ(mix_bitmaps(d.get(), a.get(), b.get(), 9), B_BAD_VALUE);
        EXPECT_EQ(contents(*d), std::vector<uint8>(size_t(d->BitsLength()), 0x5a));
    }
}

TEST(MixBitmaps, EqualLengthIsEnoughWhateverTheShape)
{
    // Each bitmap holds 800 bytes, though the strides are 40 and 80. The bytes are mixed as one
    // flat run, so only the total length has to match.
    auto d = make(10, 20, B_RGBA32), a = make(20, 10, B_RGBA32), b = make(10, 20, B_RGBA32);
    std::memset(bytes(*a), 200, size_t(a->BitsLength()));
    std::memset(bytes(*b), 100, size_t(b->BitsLength()));
    ASSERT_EQ(mix_bitmaps(d.get(), a.get(), b.get(), 128), B_OK);
    EXPECT_EQ(contents(*d), std::vector<uint8>(800, 149));
}

TEST(ScaleBitmap, EqualSizeKeepsOpaquePixelsAndWeighsAlpha)
{
    auto s = make(2, 1, B_RGBA32), d = make(2, 1, B_RGBA32);
    write(*s, 0, 0, {12, 34, 56, 255});
    write(*s, 1, 0, {200, 100, 50, 128});
    ASSERT_EQ(scale_bitmap(d.get(), s.get()), B_OK);
    EXPECT_EQ(read(*d, 0, 0), (rgb_color{12, 34, 56, 255}));
    // Colours are weighted by alpha, summed and divided back, rounding down at both steps. Red
    // goes 200 * 128 / 255 = 100, then 100 * 255 / 128 = 199, so a translucent pixel can lose a
    // little even at equal size.
    EXPECT_EQ(read(*d, 1, 0), (rgb_color{199, 99, 49, 128}));
}

TEST(ScaleBitmap, BoxAverages)
{
    struct Row {
        std::vector<rgb_color> box;
        rgb_color expected;
    };
    // A pixel with alpha 0 lowers the mean alpha (255 / 2 = 127) but adds no colour, so red stays
    // 255. Red 10 and 21 average to 15, rounded down. With alpha 1 the weighted 200 / 255 is
    // already 0, so the colour goes black while the alpha survives.
    const Row rows[] = {
        {{{255, 0, 0, 255}, {0, 0, 255, 0}}, {255, 0, 0, 127}},
        {{{10, 0, 0, 255}, {21, 0, 0, 255}}, {15, 0, 0, 255}},
        {{{10, 20, 30, 0}, {40, 50, 60, 0}}, B_TRANSPARENT_COLOR},
        {{{200, 100, 50, 1}}, {0, 0, 0, 1}},
    };
    for (const Row& row : rows) {
        const int32 n = int32(row.box.size());
        auto s = make(n, 1, B_RGBA32), d = make(1, 1, B_RGBA32);
        for (int32 x = 0; x < n; x++)
            write(*s, x, 0, row.box[size_t(x)]);
        ASSERT_EQ(scale_bitmap(d.get(), s.get()), B_OK);
        EXPECT_EQ(read(*d, 0, 0), row.expected);
    }
    // Two pixels whose alphas sum to 1: the mean alpha is 0, so the box is empty.
    auto s = make(2, 1, B_RGBA32), d = make(1, 1, B_RGBA32);
    // The second pixel is left as created, and the case relies on its alpha being 0.
    write(*s, 0, 0, {200, 0, 0, 1});
    ASSERT_EQ(scale_bitmap(d.get(), s.get()), B_OK);
    EXPECT_EQ(read(*d, 0, 0), B_TRANSPARENT_COLOR);
}

TEST(ScaleBitmap, ColumnMappingWhenEnlargingAndShrinking)
{
    auto s = make(2, 1, B_RGBA32), d = make(5, 1, B_RGBA32);
    write(*s, 0, 0, {10, 0, 0, 255});
    write(*s, 1, 0, {20, 0, 0, 255});
    ASSERT_EQ(scale_bitmap(d.get(), s.get()), B_OK);
    // Destination column x reads source column x * 2 / 5, rounded down: 0, 0, 0, 1, 1.
    const uint8 enlarged[5] = {10, 10, 10, 20, 20};
    for (int32 x = 0; x < 5; x++)
        EXPECT_EQ(read(*d, x, 0).red, enlarged[x]) << x;

    auto s3 = make(3, 1, B_RGBA32), d2 = make(2, 1, B_RGBA32);
    write(*s3, 0, 0, {10, 0, 0, 255});
    write(*s3, 1, 0, {20, 0, 0, 255});
    write(*s3, 2, 0, {41, 0, 0, 255});
    ASSERT_EQ(scale_bitmap(d2.get(), s3.get()), B_OK);
    // Box edges lie at x * 3 / 2, which is 0, 1 and 3. The first box holds one column and the
    // second holds two, giving (20 + 41) / 2 = 30.
    EXPECT_EQ(read(*d2, 0, 0).red, 10);
    EXPECT_EQ(read(*d2, 1, 0).red, 30);
}

TEST(ScaleBitmap, AcrossSpacesGoesThroughTheDitheringConversion)
{
    auto s = make(8, 1, B_RGBA32), d = make(4, 1, B_RGB16);
    // One step of the six-bit green field is worth 4, so a green of 2 writes 0 and carries 2. The
    // next pixel then reaches 4 and writes 1.
    for (int32 x = 0; x < 8; x++)
        write(*s, x, 0, {0, 2, 0, 255});
    ASSERT_EQ(scale_bitmap(d.get(), s.get()), B_OK);
    // Every box is (0, 2, 0, 255); the dithered row carries the remainder: 0, 1, 0, 1.
    const uint16 greens[4] = {0, 1, 0, 1};
    for (int32 x = 0; x < 4; x++) {
        uint16 w;
        std::memcpy(&w, bytes(*d) + 2 * x, 2);
        EXPECT_EQ((w >> 5) & 63, greens[x]) << x;
    }
}

TEST(ScaleBitmap, RefusesSourcesWithoutPixelAccessOrPixels)
{
    auto d = make(4, 4, B_RGBA32);
    std::memset(bytes(*d), 0x33, size_t(d->BitsLength()));
    auto s = make(4, 4, B_RGB24);
    EXPECT_EQ(scale_bitmap(d.get(), s.get()), B_BAD_VALUE);
    // Four B_RGBA32 pixels need 16 bytes per row, so the stride of 4 makes this constructor fail.
    BBitmap empty(BRect(0, 0, 3, 3), 0, B_RGBA32, 4);  // failed: no pixel data
    ASSERT_NE(empty.InitCheck(), B_OK);
    EXPECT_EQ(scale_bitmap(d.get(), &empty), B_BAD_VALUE);
    EXPECT_EQ(contents(*d), std::vector<uint8>(size_t(d->BitsLength()), 0x33));
}

// Into a space without pixel access: scaled in the source's space, then the platform converts.
TEST(ScaleBitmap, IntoASpaceWithoutPixelAccessUsesThePlatform)
{
    auto s = make(2, 2, B_RGBA32), d = make(1, 1, B_RGB24);
    for (int32 i = 0; i < 4; i++)
        write(*s, i % 2, i / 2, {100, 50, 25, 255});
    ASSERT_EQ(scale_bitmap(d.get(), s.get()), B_OK);
    // B_RGB24 stores blue first, hence the reversed order.
    EXPECT_EQ(get(*d, 0, 0, 3), (std::vector<uint8>{25, 50, 100}));
}
