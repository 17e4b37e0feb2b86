// blend_bitmap_color and make_stencil: opaque pixels left alone, the blend rules, padded rows,
// the stencil's thresholds and layout, and the spaces without pixel access.
#include "support/BitmapFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace BExperimental;
using namespace fixtures;

// Checks the in-place recolouring of blend_bitmap_color and the match map of make_stencil on tiny
// bitmaps with known pixels. put and get deal in raw bytes, which for B_RGBA32 run blue, green,
// red, alpha, while read and write deal in rgb_color values. A stencil holds one byte per pixel, 0
// for a match with the key and up to 255 for a clear difference. It comes back as a plain pointer
// that the caller releases with std::free.
TEST(BlendBitmapColor, AmountZeroKeepsOpaquePixelsAndClearsTransparentOnes)
{
    auto b = make(3, 1, B_RGBA32);
    put(*b, 0, 0, {1, 2, 3, 255});
    put(*b, 1, 0, {9, 8, 7, 0});
    put(*b, 2, 0, {50, 60, 70, 128});
    ASSERT_EQ(blend_bitmap_color(b.get(), B_TRANSPARENT_COLOR, 0), B_OK);
    EXPECT_EQ(get(*b, 0, 0, 4), (std::vector<uint8>{1, 2, 3, 255}));
    EXPECT_EQ(read(*b, 1, 0), B_TRANSPARENT_COLOR);
    EXPECT_EQ(get(*b, 2, 0, 4), (std::vector<uint8>{50, 60, 70, 128}));
}

TEST(BlendBitmapColor, OpaqueOnlySpacesAreNotChangedAtAll)
{
    std::mt19937 rng(7);
    for (color_space space : {B_RGB32, B_RGB32_BIG, B_RGB16, B_RGB15, B_RGB15_BIG}) {
        // Five pixels take 10 or 20 bytes, so rows of 24 bytes leave padding in every space tried.
        auto b = make(5, 4, space, 24);
        fill(*b, rng);
        const auto before = contents(*b);
        ASSERT_EQ(blend_bitmap_color(b.get(), {10, 20, 30, 255}, 0), B_OK);
        // The spare byte of a 32-bit pixel is random here and may be 0; reading it as alpha would
        // wrongly repaint the pixel.
        EXPECT_EQ(contents(*b), before) << space;
    }
}

TEST(BlendBitmapColor, RulesForTransparentAndBlendedPixels)
{
    const rgb_color opaque = {10, 200, 30, 255};
    auto b = make(3, 1, B_RGBA32);
    put(*b, 0, 0, {5, 5, 5, 0});         // fully transparent: becomes the opaque colour itself
    put(*b, 1, 0, {0, 0, 0, 255});       // opaque, amount > 0: blended
    put(*b, 2, 0, {100, 100, 100, 10});  // alpha raised to the colour's
    ASSERT_EQ(blend_bitmap_color(b.get(), opaque, 51), B_OK);
    EXPECT_EQ(read(*b, 0, 0), opaque);
    EXPECT_EQ(read(*b, 1, 0), blend_color({0, 0, 0, 255}, opaque, 51));
    // Alpha is checked apart from red because it must reach the colour's 255 whatever alpha
    // blend_color gives.
    const rgb_color third = read(*b, 2, 0);
    EXPECT_EQ(third.alpha, 255);
    EXPECT_EQ(third.red, blend_color({100, 100, 100, 10}, opaque, 51).red);

    const rgb_color half = {0, 0, 0, 100};
    auto c = make(2, 1, B_RGBA32);
    put(*c, 0, 0, {0, 0, 0, 0});
    put(*c, 1, 0, {0, 0, 0, 20});
    // Amount 0 turns off blending but not the alpha floor: alphas 0 and 20 must both rise to at
    // least 100.
    ASSERT_EQ(blend_bitmap_color(c.get(), half, 0), B_OK);
    EXPECT_GE(read(*c, 0, 0).alpha, 100);
    EXPECT_GE(read(*c, 1, 0).alpha, 100);
}

TEST(BlendBitmapColor, TransparentCmap8IndexCountsAsTransparent)
{
    auto b = make(2, 1, B_CMAP8);
    bytes(*b)[0] = B_TRANSPARENT_MAGIC_CMAP8;
    bytes(*b)[1] = 3;
    const rgb_color red = {255, 0, 0, 255};
    ASSERT_EQ(blend_bitmap_color(b.get(), red, 0), B_OK);
    // index_map is indexed by 5-5-5 RGB: red 255 >> 3 is 31, placed in bits 10 to 14. Index 3
    // below is opaque, so amount 0 leaves it alone.
    EXPECT_EQ(bytes(*b)[0], system_colors()->index_map[31 << 10]);
    EXPECT_EQ(bytes(*b)[1], 3);
}

TEST(ColorKey, PaddedRowsAreVisitedOnlyAcrossTheWidth)
{
    auto b = make(2, 3, B_RGBA32, 16);  // 8 bytes of padding per row
    for (int32 y = 0; y < 3; y++) {
        put(*b, 0, y, {1, 1, 1, 0});
        put(*b, 1, y, {1, 1, 1, 0});
        put(*b, 2, y, {9, 9, 9, 0});  // padding, shaped like a pixel
        put(*b, 3, y, {9, 9, 9, 0});
    }
    // The padding has alpha 0 too, so a loop running over all 16 bytes of a row would repaint it.
    ASSERT_EQ(blend_bitmap_color(b.get(), {0, 0, 0, 255}, 0), B_OK);
    for (int32 y = 0; y < 3; y++) {
        EXPECT_EQ(read(*b, 1, y), (rgb_color{0, 0, 0, 255}));
        EXPECT_EQ(get(*b, 2, y, 4), (std::vector<uint8>{9, 9, 9, 0}));
        EXPECT_EQ(get(*b, 3, y, 4), (std::vector<uint8>{9, 9, 9, 0}));
    }
    uint8* s = make_stencil(b.get(), {0, 0, 0, 255}, 0);
    ASSERT_NE(s, nullptr);
    // Two by three pixels give 6 packed bytes; padding taken as pixels would put 255 among them.
    EXPECT_EQ(std::vector<uint8>(s, s + 6), std::vector<uint8>(6, 0));
    std::free(s);
}

TEST(ColorKey, SpacesWithoutPixelAccessAreRefused)
{
    for (color_space space : kPlatformOnlySpaces) {
        auto b = make(3, 3, space);
        std::mt19937 rng(3);
        fill(*b, rng);
        const auto before = contents(*b);
        EXPECT_EQ(blend_bitmap_color(b.get(), B_TRANSPARENT_COLOR, 0), B_BAD_VALUE);
        EXPECT_EQ(contents(*b), before);
        // Null marks the refusal; a stencil of zeros would say that every pixel matches.
        EXPECT_EQ(make_stencil(b.get(), B_TRANSPARENT_COLOR, 10), nullptr);
    }
}

TEST(MakeStencil, ThresholdsFollowTheMeanDifference)
{
    const rgb_color key = {100, 100, 100, 255};
    struct Row {
        rgb_color pixel;
        uint8 tolerance;
        uint8 expected;
    };
    // The mean m is the summed channel difference over four, with a nonzero sum counting as at
    // least 1. Tolerance 0 accepts exact matches alone, m at or above the tolerance gives 255, and
    // anything lower gives m * 255 / tolerance: 10 * 255 / 100 is 25.
    const Row rows[] = {
        {{100, 100, 100, 255}, 0, 0},
        {{100, 100, 100, 254}, 0, 255},   // alpha counts for an exact match
        {{140, 100, 100, 255}, 100, 25},  // d = 40, m = 10
        {{101, 100, 100, 255}, 1, 255}, {{140, 100, 100, 255}, 1, 255},
        {{101, 100, 100, 255}, 255, 1},                             // m = 1
        {{100, 100, 100, 255}, 255, 0}, {{0, 0, 0, 255}, 50, 255},  // m = 75 >= 50
        {{103, 100, 100, 255}, 2, 127},                             // m = 1: 1 * 255 / 2
    };
    for (const Row& row : rows) {
        auto b = make(1, 1, B_RGBA32);
        write(*b, 0, 0, row.pixel);
        uint8* s = make_stencil(b.get(), key, row.tolerance);
        ASSERT_NE(s, nullptr);
        // The cast makes the tolerance print as a number, since a uint8 streams as a character.
        EXPECT_EQ(s[0], row.expected) << row.pixel << " tolerance " << int(row.tolerance);
        std::free(s);
    }
}

TEST(MakeStencil, TransparentPixelsAreOneColour)
{
    auto b = make(3, 2, B_RGBA32);
    put(*b, 0, 0, {1, 2, 3, 0});
    put(*b, 1, 0, {200, 100, 0, 0});
    put(*b, 2, 0, {0, 0, 0, 255});
    for (int32 x = 0; x < 3; x++)
        put(*b, x, 1, {x == 0 ? uint8(0) : uint8(50), 0, 0, 0});
    uint8* s = make_stencil(b.get(), {9, 9, 9, 0}, 0);  // any key with alpha 0
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::vector<uint8>(s, s + 6), (std::vector<uint8>{0, 0, 255, 0, 0, 0}));
    std::free(s);
    s = make_stencil(b.get(), {0, 0, 0, 255}, 0);
    ASSERT_NE(s, nullptr);
    // Pixel (0, 1) has black colour bytes but alpha 0, so it does not match opaque black; only the
    // pixel at index 2 does.
    EXPECT_EQ(std::vector<uint8>(s, s + 6), (std::vector<uint8>{255, 255, 0, 255, 255, 255}));
    std::free(s);
}

TEST(MakeStencil, RowsComeTopFirst)
{
    auto b = make(3, 2, B_RGB16);
    const rgb_color white = {255, 255, 255, 255};
    write(*b, 1, 0, white);
    write(*b, 2, 1, white);
    uint8* s = make_stencil(b.get(), {0, 0, 0, 255}, 0);
    ASSERT_NE(s, nullptr);
    // The index is y * width + x without row padding, so white at (1, 0) and (2, 1) lands at 1 and
    // 5.
    EXPECT_EQ(std::vector<uint8>(s, s + 6), (std::vector<uint8>{0, 255, 0, 0, 0, 255}));
    std::free(s);
}

// A bitmap that could not be allocated has no data: nothing is read, the stencil is all 0.
TEST(MakeStencil, BitmapWithoutDataGivesAnEmptyStencil)
{
    // Four pixels need 16 bytes, so 8 per row makes the set-up fail. The bounds still give the
    // stencil its 4 by 2 bytes.
    BBitmap failed(BRect(0, 0, 3, 1), 0, B_RGBA32, 8);  // rows too short to hold the width
    ASSERT_NE(failed.InitCheck(), B_OK);
    uint8* s = make_stencil(&failed, {0, 0, 0, 255}, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::vector<uint8>(s, s + 8), std::vector<uint8>(8, 0));
    std::free(s);
    // Having no pixels to visit counts as success, not as an error.
    EXPECT_EQ(blend_bitmap_color(&failed, {0, 0, 0, 255}, 9), B_OK);
}
