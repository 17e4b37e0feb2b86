// Pixel access: the record's life cycle, the pixel layouts of the eleven spaces, the widening and
// narrowing rules, the colour map, and the exactness of every division-free form.
#include "support/BitmapFixtures.h"

#include <bitmap/Arithmetic.h>

#include <gtest/gtest.h>

#include <thread>

using BExperimental::pixel_access;

namespace {

// Decodes one pixel through the record's reader, a plain function pointer that gets no length. The
// caller must pass as many bytes as the space's pixel takes.
rgb_color read(color_space space, std::vector<uint8> bytes)
{
    const pixel_access pa(space);
    return pa.reader(bytes.data(), pa.colormap);
}

std::vector<uint8> write(color_space space, rgb_color c)
{
    const pixel_access pa(space);
    // The buffer is exactly one pixel long and starts as 0xaa, so a byte the writer skips shows up
    // in the comparison.
    std::vector<uint8> out(size_t(pa.bytes_per_pixel), 0xaa);
    pa.writer(out.data(), c, pa.colormap);
    return out;
}

}  // namespace

TEST(PixelAccess, RecordFollowsItsColourSpace)
{
    struct Row {
        color_space space;
        int32 bytes;
    };
    for (const Row row : {Row{B_RGB32, 4}, {B_RGBA32, 4}, {B_RGB32_BIG, 4}, {B_RGBA32_BIG, 4},
             {B_RGB16, 2}, {B_RGB16_BIG, 2}, {B_RGB15, 2}, {B_RGBA15, 2}, {B_RGB15_BIG, 2},
             {B_RGBA15_BIG, 2}, {B_CMAP8, 1}}) {
        pixel_access pa(row.space);
        EXPECT_TRUE(pa.valid()) << row.space;
        EXPECT_EQ(pa.bytes_per_pixel, row.bytes) << row.space;
        EXPECT_EQ(pa.colormap, system_colors());
    }
    for (color_space space : {B_RGB24, B_GRAY8, B_RGB24_BIG, B_GRAY1, B_NO_COLOR_SPACE}) {
        // Starting from a usable record shows that a failed set_to clears the old reader, writer
        // and pixel size instead of leaving them behind.
        pixel_access pa(B_RGBA32);
        EXPECT_EQ(pa.set_to(space), B_BAD_VALUE);
        EXPECT_EQ(pa.bytes_per_pixel, 1);
        EXPECT_EQ(pa.reader, nullptr);
        EXPECT_EQ(pa.writer, nullptr);
        EXPECT_FALSE(pa.valid());
        EXPECT_EQ(pa.colormap, system_colors()) << "set_to never touches the colour map";
    }
    pixel_access plain;
    EXPECT_FALSE(plain.valid());
    EXPECT_EQ(plain.bytes_per_pixel, 1);
    // set_to can succeed and leave the record invalid: valid() also needs the colour map, which a
    // default-constructed record lacks.
    EXPECT_EQ(plain.set_to(B_RGBA32), B_OK);
    EXPECT_EQ(plain.bytes_per_pixel, 4);
    EXPECT_FALSE(plain.valid()) << "only the colour-space constructor fetches the colour map";
    pixel_access copy = pixel_access(B_RGB16);
    EXPECT_TRUE(copy.valid());
}

TEST(PixelAccess, ReadsEveryLayout)
{
    struct Row {
        color_space space;
        std::vector<uint8> bytes;
        rgb_color color;
    };
    // Bytes are in memory order, so little-endian 32-bit pixels start with blue. The spaces
    // without alpha read as opaque whatever their spare byte or bit holds. The word 0x0821 has 1
    // in each field, which widens to 255 / 31 = 8 for red and blue and 255 / 63 = 4 for green.
    const Row rows[] = {
        {B_RGBA32, {10, 20, 30, 40}, {30, 20, 10, 40}},
        {B_RGB32, {10, 20, 30, 40}, {30, 20, 10, 255}},
        {B_RGB32_BIG, {40, 30, 20, 10}, {30, 20, 10, 255}},
        {B_RGBA32_BIG, {40, 30, 20, 10}, {30, 20, 10, 40}},
        {B_RGB16, {0xff, 0xff}, {255, 255, 255, 255}},
        {B_RGB16, {0x21, 0x08}, {8, 4, 8, 255}},  // fields 1, 1, 1
        {B_RGB16_BIG, {0x08, 0x21}, {8, 4, 8, 255}},
        {B_RGB15, {0x21, 0x04}, {8, 8, 8, 255}},  // bit 15 clear, still opaque
        {B_RGB15_BIG, {0x04, 0x21}, {8, 8, 8, 255}},
        {B_RGBA15, {0xff, 0x7f}, {255, 255, 255, 0}},
        {B_RGBA15, {0x00, 0x80}, {0, 0, 0, 255}},
        {B_RGBA15_BIG, {0xfc, 0x00}, {255, 0, 0, 255}},
        {B_CMAP8, {B_TRANSPARENT_MAGIC_CMAP8}, B_TRANSPARENT_COLOR},
        {B_CMAP8, {7}, system_colors()->color_list[7]},
    };
    for (const Row& row : rows)
        EXPECT_EQ(read(row.space, row.bytes), row.color) << row.space;
}

TEST(PixelAccess, WritesEveryLayout)
{
    struct Row {
        color_space space;
        rgb_color color;
        std::vector<uint8> bytes;
    };
    const rgb_color red = {255, 0, 0, 255};
    // Narrowing drops the low bits, so 7 in a five-bit field and 3 in a six-bit field both become
    // 0. One-bit alpha and the palette switch at 128: 127 writes a clear bit or the transparent
    // index, 128 sets the bit. The spaces without alpha write their spare byte or bit as set, even
    // for alpha 0.
    const Row rows[] = {
        {B_RGBA32, {30, 20, 10, 40}, {10, 20, 30, 40}},
        {B_RGB32, {30, 20, 10, 40}, {10, 20, 30, 255}},
        {B_RGB32_BIG, {30, 20, 10, 0}, {255, 30, 20, 10}},
        {B_RGBA32_BIG, {30, 20, 10, 40}, {40, 30, 20, 10}},
        {B_RGB16, red, {0x00, 0xf8}},
        {B_RGB16_BIG, red, {0xf8, 0x00}},
        {B_RGB16, {7, 3, 7, 255}, {0x00, 0x00}},
        {B_RGB15, {0, 0, 0, 0}, {0x00, 0x80}},
        {B_RGB15_BIG, red, {0xfc, 0x00}},
        {B_RGBA15, {255, 255, 255, 127}, {0xff, 0x7f}},
        {B_RGBA15, {0, 0, 0, 128}, {0x00, 0x80}},
        {B_RGBA15_BIG, {0, 0, 8, 200}, {0x80, 0x01}},
        {B_CMAP8, {1, 2, 3, 127}, {B_TRANSPARENT_MAGIC_CMAP8}},
        {B_CMAP8, red, {system_colors()->index_map[31 << 10]}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(write(row.space, row.color), row.bytes) << row.space;
}

// Reading then writing a 16-bit word gives it back, but for the spare bit of the 5-5-5 spaces.
TEST(PixelAccess, SixteenBitWordsSurviveARoundTrip)
{
    for (color_space space : {B_RGB16, B_RGB16_BIG, B_RGB15, B_RGB15_BIG, B_RGBA15, B_RGBA15_BIG}) {
        const pixel_access pa(space);
        // The big-endian variants of these colour space constants differ from the little-endian
        // ones by the 0x1000 bit.
        const bool big = (space & 0x1000) != 0;
        const bool spare = space == B_RGB15 || space == B_RGB15_BIG;
        for (uint32 w = 0; w < 65536; w++) {
            const uint8 in[2] = {uint8(big ? w >> 8 : w), uint8(big ? w : w >> 8)};
            uint8 out[2];
            // The 16-bit layouts are computed from the fields alone, so no colour map is needed
            // here.
            pa.writer(out, pa.reader(in, nullptr), nullptr);
            const uint32 back = big ? uint32(out[0] << 8 | out[1]) : uint32(out[1] << 8 | out[0]);
            // Widening rounds down but stays within reach of the narrowing shift: field 15 becomes
            // 123, and 123 >> 3 is 15 again.
            ASSERT_EQ(back, spare ? (w | 0x8000) : w) << space << " word " << w;
        }
    }
}

TEST(PixelAccess, FieldWideningMatchesItsExamples)
{
    // The values are field * 255 / 31 rounded down, not copied high bits: 16 gives 131, where
    // repeating the bits would give 132. In the six-bit table 32 likewise gives 129, not 130.
    const std::pair<uint8, uint8> five[] = {
        {0, 0}, {1, 8}, {15, 123}, {16, 131}, {30, 246}, {31, 255}};
    for (auto [field, channel] : five)
        EXPECT_EQ(read(B_RGB15, {uint8(field), 0x80}).blue, channel);
    const std::pair<uint8, uint8> six[] = {
        {1, 4}, {21, 85}, {31, 125}, {32, 129}, {62, 250}, {63, 255}};
    // Green straddles the two bytes: its low three bits are at the top of the first and its high
    // three at the bottom of the second.
    for (auto [field, channel] : six)
        EXPECT_EQ(read(B_RGB16, {uint8(field << 5), uint8(field >> 3)}).green, channel);
}

// The faster forms of the divisions, over their whole input range.
TEST(PixelAccess, DivisionFreeFormsAreExact)
{
    using namespace BExperimental::arithmetic;
    // 255 * 255 is the largest product of two bytes and also the largest sum that mix can form,
    // since its two weights add up to 255.
    for (uint32 n = 0; n <= 255 * 255; n++)
        ASSERT_EQ(div255(n), n / 255) << n;
    for (uint32 p = 0; p < 256; p++)
        for (uint32 q = 0; q < 256; q += 5)
            for (uint32 a = 0; a < 256; a++)
                ASSERT_EQ(mix(p, q, a), (p * (255 - a) + q * a) / 255);
    for (uint32 v = 0; v < 32; v++)
        EXPECT_EQ(widen5(v), v * 255 / 31) << v;
    for (uint32 v = 0; v < 64; v++)
        EXPECT_EQ(widen6(v), v * 255 / 63) << v;
    // stencil_scale gives a 16-bit fixed-point factor for 255 / t, with t = 0 treated as 1. It is
    // checked for m below t, so the quotient stays under 255.
    for (uint32 t = 0; t < 256; t++)
        for (uint32 m = 0; m < std::max(t, 1u); m++)
            ASSERT_EQ((m * stencil_scale(t)) >> 16, m * 255 / std::max(t, 1u)) << m << "/" << t;
    // 1020 is four alphas of 255. As s never exceeds d, the quotient fits a byte, and the integer
    // and float forms must both match the true division.
    for (uint32 d = 1; d <= 1020; d++)
        for (uint32 s = 0; s <= d; s++) {
            ASSERT_EQ(div_by_alpha_sum(s * 255, d), s * 255 / d) << s << "/" << d;
            ASSERT_EQ(div_by_alpha_sum_float(s * 255, d), s * 255 / d) << s << "/" << d;
        }
}

TEST(ColorMap, LayoutAndContentsAreConsistent)
{
    const color_map* map = system_colors();
    const uint8* raw = reinterpret_cast<const uint8*>(map);
    EXPECT_EQ(raw + 4 + 4 * 9, reinterpret_cast<const uint8*>(&map->color_list[9]));
    // The offset is 4 bytes, then 256 colours of 4 bytes, then the 256-byte inversion map: 4 +
    // 1024 + 256 = 1284.
    EXPECT_EQ(raw + 1284, map->index_map);
    EXPECT_EQ(map->color_list[B_TRANSPARENT_MAGIC_CMAP8].alpha, 0);
    // If a key led to the transparent index, an opaque colour written to B_CMAP8 would turn into a
    // hole.
    for (uint32 key = 0; key < 32768; key++)
        ASSERT_NE(map->index_map[key], B_TRANSPARENT_MAGIC_CMAP8) << "opaque keys map to colours";
    // Palette colours that a 15-bit key represents exactly map back to themselves.
    const rgb_color white = {255, 255, 255, 255}, black = {0, 0, 0, 255};
    EXPECT_EQ(map->color_list[map->index_map[0x7fff]], white);
    EXPECT_EQ(map->color_list[map->index_map[0]], black);
    // The inversion map works on palette indices, so black's index leads to white's.
    EXPECT_EQ(map->color_list[map->inversion_map[map->index_map[0]]], white);
}

TEST(ColorMap, BuiltOnceForAllThreads)
{
    std::vector<const color_map*> seen(8);
    std::vector<std::thread> threads;
    // The vector is sized beforehand and each thread writes its own slot, so no lock is needed.
    // The slots are read after all threads have joined.
    for (size_t i = 0; i < seen.size(); i++)
        threads.emplace_back([&seen, i] { seen[i] = system_colors(); });
    for (auto& t : threads)
        t.join();
    for (const color_map* m : seen)
        EXPECT_EQ(m, system_colors());
}
