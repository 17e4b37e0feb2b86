// The graphics types the toolkit stands on: BRect arithmetic, BBitmap allocation and strides,
// and the platform's own conversion behind SetBits and ImportBits.
#include "support/BitmapFixtures.h"

#include <gtest/gtest.h>

using namespace fixtures;

// Edges are inclusive pixel coordinates, so Width() is right minus left (9) while Size() counts
// the pixels covered (10 by 5).
TEST(Rect, InclusiveGeometry)
{
    BRect r(0, 0, 9, 4);
    EXPECT_EQ(r.Width(), 9);
    EXPECT_EQ(r.IntegerWidth(), 9);
    // A fractional width rounds up: 9.2 gives 10, so a partly covered column still counts.
    EXPECT_EQ(BRect(0, 0, 9.2f, 0).IntegerWidth(), 10);
    EXPECT_EQ(r.Size(), BPoint(10, 5));
    EXPECT_TRUE(r.Contains(BPoint(9, 4)));
    EXPECT_FALSE(r.Contains(BPoint(9.5f, 4)));
    EXPECT_FALSE(BRect().IsValid());
    EXPECT_EQ(BRect(0, 0, 9, 9).OffsetToCopy(5, 6), BRect(5, 6, 14, 15));
    EXPECT_EQ(BRect(0, 0, 9, 9).InsetByCopy(2, 3), BRect(2, 3, 7, 6));
    // The intersection takes the larger left and top and the smaller right and bottom. The union
    // below does the reverse.
    EXPECT_EQ(BRect(0, 0, 9, 9) & BRect(5, -2, 20, 3), BRect(5, 0, 9, 3));
    EXPECT_EQ(BRect(0, 0, 9, 9) | BRect(5, -2, 20, 3), BRect(0, -2, 20, 9));
    // Sharing the single pixel (9, 9) is already an intersection, whereas a left edge of 10 starts
    // one column past the rectangle.
    EXPECT_TRUE(BRect(0, 0, 9, 9).Intersects(BRect(9, 9, 12, 12)));
    EXPECT_FALSE(BRect(0, 0, 9, 9).Intersects(BRect(10, 0, 12, 12)));
    EXPECT_EQ(r.LeftBottom(), BPoint(0, 4));
    EXPECT_EQ(r.RightTop(), BPoint(9, 0));
}

TEST(Bitmap, AllocatesRowsAndStrides)
{
    struct Row {
        BRect bounds;
        color_space space;
        int32 bpr;
        status_t status;
        // Both stay 0 where the constructor is expected to fail.
        int32 expected_bpr, length;
    };
    // A chosen stride is the row's bytes rounded up to a multiple of four: three B_RGB24 pixels
    // take 9 bytes and get 12. An explicit stride is kept unrounded (7) as long as it holds the
    // row, so 5 is refused for three 16-bit pixels. The width from 5 to 5.5 rounds up to 1, which
    // makes two columns.
    const Row rows[] = {
        {BRect(0, 0, 9, 4), B_RGBA32, B_ANY_BYTES_PER_ROW, B_OK, 40, 200},
        {BRect(0, 0, 2, 1), B_RGB24, B_ANY_BYTES_PER_ROW, B_OK, 12, 24},
        {BRect(0, 0, 2, 1), B_RGB16, B_ANY_BYTES_PER_ROW, B_OK, 8, 16},
        {BRect(0, 0, 2, 1), B_RGB16, 7, B_OK, 7, 14},
        {BRect(5, 5, 5.5f, 6), B_CMAP8, B_ANY_BYTES_PER_ROW, B_OK, 4, 8},
        {BRect(0, 0, 2, 1), B_RGB16, 5, B_BAD_VALUE, 0, 0},
        {BRect(0, 0, -1, 1), B_RGBA32, B_ANY_BYTES_PER_ROW, B_BAD_VALUE, 0, 0},
        {BRect(0, 0, 3, 3), B_GRAY1, B_ANY_BYTES_PER_ROW, B_BAD_VALUE, 0, 0},
        {BRect(0, 0, 1e9f, 1e9f), B_RGBA32, B_ANY_BYTES_PER_ROW, B_BAD_VALUE, 0, 0},
    };
    for (const Row& row : rows) {
        BBitmap b(row.bounds, 0, row.space, row.bpr);
        EXPECT_EQ(b.InitCheck(), row.status) << row.space;
        EXPECT_EQ(b.BytesPerRow(), row.expected_bpr);
        EXPECT_EQ(b.BitsLength(), row.length);
        EXPECT_EQ(b.Bits() != nullptr, row.status == B_OK);
        // Bounds and colour space are reported as requested even when InitCheck() fails.
        EXPECT_EQ(b.Bounds(), row.bounds);
        EXPECT_EQ(b.ColorSpace(), row.space);
    }
}

TEST(Bitmap, CopiesDeeply)
{
    // Three 16-bit pixels would get a stride of 8 by default, so 10 shows that the copy takes over
    // the source's own stride.
    auto a = make(3, 2, B_RGB16, 10);
    std::mt19937 rng(1);
    fill(*a, rng);
    BBitmap b(a.get());
    ASSERT_EQ(b.InitCheck(), B_OK);
    EXPECT_NE(b.Bits(), a->Bits());
    EXPECT_EQ(b.BytesPerRow(), 10);
    EXPECT_EQ(contents(b), contents(*a));
}

TEST(Bitmap, SetBitsConvertsBetweenEverySpaceItHolds)
{
    const rgb_color colours[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    constexpr color_space spaces[] = {B_RGB32, B_RGBA32, B_RGB32_BIG, B_RGBA32_BIG, B_RGB24,
        B_RGB24_BIG, B_RGB16, B_RGB16_BIG, B_RGB15, B_RGBA15, B_RGB15_BIG, B_RGBA15_BIG};
    auto source = make(3, 2, B_RGBA32);
    for (int32 i = 0; i < 6; i++)
        write(*source, i % 3, i / 3, colours[i % 3]);
    // Pure primaries survive every one of these spaces; through each one and back again.
    for (color_space space : spaces) {
        auto there = make(3, 2, space);
        there->SetBits(source->Bits(), source->BitsLength(), 0, B_RGBA32);
        auto back = make(3, 2, B_RGBA32);
        back->SetBits(there->Bits(), there->BitsLength(), 0, space);
        EXPECT_EQ(contents(*back), contents(*source)) << space;
    }
    auto gray = make(1, 1, B_GRAY8);
    const uint8 white[4] = {255, 255, 255, 255};
    gray->SetBits(white, 4, 0, B_RGBA32);
    EXPECT_EQ(bytes(*gray)[0], 255);
}

TEST(Bitmap, SetBitsStaysInsideBothBuffers)
{
    auto b = make(4, 4, B_RGBA32);
    std::vector<uint8> data(1000, 0x42);
    // The bitmap holds 64 bytes, so offset 60 leaves room for just the last pixel. The first one
    // must keep the zeros it started with.
    b->SetBits(data.data(), 1000, 60, B_RGBA32);  // more than fits after the offset
    EXPECT_EQ(get(*b, 0, 0, 4), (std::vector<uint8>{0, 0, 0, 0}));
    EXPECT_EQ(get(*b, 3, 3, 4), (std::vector<uint8>{0x42, 0x42, 0x42, 0x42}));
    b->SetBits(data.data(), 6, 0, B_RGB16);  // three pixels of data
    // 5-6-5 data has no alpha, so a converted pixel becomes opaque. The fourth pixel lies past the
    // data and stays zero.
    EXPECT_EQ(read(*b, 2, 0).alpha, 255);
    EXPECT_EQ(get(*b, 3, 0, 4), (std::vector<uint8>{0, 0, 0, 0}));
    // Four 16-bit pixels need 8 bytes per row, so a source stride of 3 is an error here.
    EXPECT_EQ(b->ImportBits(data.data(), 1000, 3, 0, B_RGB16), B_BAD_VALUE)
        << "rows shorter than the width";
}
