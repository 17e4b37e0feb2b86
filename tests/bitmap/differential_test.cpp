// Every fast path against the reference path: random bitmaps of every colour space, sizes,
// padded rows, rectangles, points, masks and modes must give identical bytes and statuses. The
// harness is shown to catch a planted off-by-one in a fast variant defined here. CTest runs it
// once per level, naming the level in VOVURERU_BITMAP_TEST_LEVEL and turning the levels above
// it off through the toolkit's own switches.
#include "support/BitmapFixtures.h"

#include <bitmap/Fast.h>
#include <bitmap/Geometry.h>
#include <bitmap/Levels.h>
#include <bitmap/Reference.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

using namespace BExperimental;

namespace {

// One implementation of the six operations.
struct Impl {
    std::function<status_t(BBitmap*, rgb_color, uint8)> blend;
    std::function<uint8*(const BBitmap*, rgb_color, uint8)> stencil;
    std::function<status_t(BBitmap*, const BBitmap*, const BBitmap*, uint8)> mix;
    std::function<status_t(BBitmap*, const BBitmap*)> scale;
    std::function<status_t(BBitmap*, const BBitmap*, BRect, BPoint, drawing_mode, const uint8*)>
        copy;
    std::function<status_t(BBitmap*, const BBitmap*, bool)> set;
};

const Impl kReference = {reference::blend_bitmap_color, reference::make_stencil,
    reference::mix_bitmaps, reference::scale_bitmap, reference::copy_bitmap, reference::set_bitmap};

// The public operations: the fast paths of the level this process runs at where they answer,
// the reference where they do not.
const Impl kPublic = {
    blend_bitmap_color, make_stencil, mix_bitmaps, scale_bitmap, copy_bitmap, set_bitmap};

constexpr color_space kAllSpaces[] = {B_RGB32, B_RGBA32, B_RGB32_BIG, B_RGBA32_BIG, B_RGB16,
    B_RGB16_BIG, B_RGB15, B_RGBA15, B_RGB15_BIG, B_RGBA15_BIG, B_CMAP8, B_GRAY8, B_RGB24,
    B_RGB24_BIG};

class Generator {
public:
    explicit Generator(uint32 seed) : fRng(seed) {}

    int32 below(int32 n) { return int32(fRng() % uint32(n)); }

    // Bytes that often hit the rules' edges: 0, 255, the 127/128 threshold and values so small
    // that alpha sums and means round to 0.
    uint8 byte()
    {
        switch (below(9)) {
            case 8:
                return uint8(1 + below(3));
            case 0:
            case 1:
                return 0;
            case 2:
            case 3:
                return 255;
            case 4:
                return uint8(127 + below(2));
            default:
                return uint8(fRng());
        }
    }

    rgb_color colour() { return {byte(), byte(), byte(), byte()}; }

    // A bitmap of `space` with random bounds (now and then away from the origin or fractional)
    // and a random stride, filled with edge-heavy bytes and a few transparency markers.
    std::unique_ptr<BBitmap> bitmap(color_space space, int32 w, int32 h)
    {
        const float left = below(4) == 0 ? float(below(20)) : 0;
        const float top = below(4) == 0 ? float(below(20)) : 0;
        const float fraction = below(6) == 0 ? 0.25f * float(below(4)) : 0;
        const BRect bounds(left, top, left + float(w - 1) + fraction, top + float(h - 1));
        const int32 bpp = bytes_per_pixel_for(space);
        const int32 columns = bounds.IntegerWidth() + 1;
        const int32 bpr = below(2) == 0 ? B_ANY_BYTES_PER_ROW : columns * bpp + below(9);
        auto b = std::make_unique<BBitmap>(bounds, 0, space, bpr);
        uint8* p = static_cast<uint8*>(b->Bits());
        for (int32 i = 0; i < b->BitsLength(); i++)
            p[i] = byte();
        if (bpp == 2)
            for (int32 i = 0; i + 1 < b->BitsLength(); i += 2)
                if (below(6) == 0)
                    std::memcpy(p + i, &B_TRANSPARENT_MAGIC_RGBA15, 2);
        return b;
    }

    // Mostly small, now and then wide enough for every vector step of a row.
    std::unique_ptr<BBitmap> bitmap(color_space space)
    {
        return bitmap(space, 1 + below(below(4) == 0 ? 90 : 19), 1 + below(13));
    }

    // Coordinates around a bitmap of `w` by `h` pixels: mostly inside, now and then beyond an
    // edge or negative, with quarters that the rounding has to settle.
    float around(int32 n) { return float(below(n + 6) - 3) + 0.25f * float(below(4)); }

    BRect rect(const BBitmap& b)
    {
        const int32 w = geometry::truncated_width(b.Bounds()),
                    h = geometry::truncated_height(b.Bounds());
        const float l = around(w), t = around(h);
        return BRect(l, t, l + float(below(w + 2)), t + float(below(h + 2)));
    }

    BPoint point(const BBitmap& b)
    {
        return BPoint(around(geometry::truncated_width(b.Bounds())),
            around(geometry::truncated_height(b.Bounds())));
    }

    std::mt19937& rng() { return fRng; }

private:
    std::mt19937 fRng;
};

std::string describe(const char* op, color_space a, color_space b, const BBitmap& d)
{
    std::ostringstream s;
    s << op << " 0x" << std::hex << a << " -> 0x" << b << std::dec << " dst "
      << d.Bounds().Width() + 1 << "x" << d.Bounds().Height() + 1 << " bpr " << d.BytesPerRow();
    return s.str();
}

// Runs both implementations on copies of the same inputs; returns the first disagreement found.
std::vector<std::string> compare(const Impl& candidate, const Impl& ref, uint32 seed, int rounds)
{
    std::vector<std::string> mismatches;
    Generator g(seed);
    auto check = [&](bool same, const std::string& what) {
        if (!same && mismatches.size() < 5)
            mismatches.push_back(what);
    };
    for (int round = 0; round < rounds; round++) {
        for (color_space ss : kAllSpaces) {
            // blend_bitmap_color and make_stencil.
            {
                auto x = g.bitmap(ss);
                BBitmap y(x.get());
                rgb_color c = g.colour();
                const uint8 amount = g.below(3) == 0 ? 0 : g.byte();
                const status_t sx = candidate.blend(x.get(), c, amount);
                const status_t sy = ref.blend(&y, c, amount);
                check(sx == sy && fixtures::contents(*x) == fixtures::contents(y),
                    describe("blend_bitmap_color", ss, ss, y));

                const uint8 tolerance = g.below(3) == 0 ? 0 : g.byte();
                uint8* kx = candidate.stencil(x.get(), c, tolerance);
                uint8* ky = ref.stencil(&y, c, tolerance);
                const size_t n = size_t(geometry::truncated_width(y.Bounds()))
                    * size_t(geometry::truncated_height(y.Bounds()));
                check((kx == nullptr) == (ky == nullptr)
                        && (kx == nullptr || std::memcmp(kx, ky, n) == 0),
                    describe("make_stencil", ss, ss, y));
                std::free(kx);
                std::free(ky);
            }
            // mix_bitmaps: equal lengths mostly, a mismatch now and then.
            {
                const int32 w = 1 + g.below(g.below(4) == 0 ? 90 : 17), h = 1 + g.below(9);
                auto a = g.bitmap(ss, w, h);
                auto b = g.below(8) == 0 ? g.bitmap(ss) : std::make_unique<BBitmap>(a.get());
                g.rng().seed(g.rng()());
                fixtures::fill(*b, g.rng());
                auto dx = std::make_unique<BBitmap>(a.get());
                BBitmap dy(dx.get());
                const uint8 amount = g.byte();
                const status_t sx = candidate.mix(dx.get(), a.get(), b.get(), amount);
                const status_t sy = ref.mix(&dy, a.get(), b.get(), amount);
                check(sx == sy && fixtures::contents(*dx) == fixtures::contents(dy),
                    describe("mix_bitmaps", ss, ss, dy));
            }
            for (color_space ds : kAllSpaces) {
                // copy_bitmap with every rule, with and without a mask.
                auto src = g.bitmap(ss);
                auto dx = g.bitmap(ds);
                BBitmap dy(dx.get());
                const drawing_mode modes[] = {B_OP_COPY, B_OP_OVER, B_OP_ALPHA, B_OP_INVERT};
                const drawing_mode mode = modes[g.below(4)];
                std::vector<uint8> mask(size_t(geometry::truncated_width(src->Bounds()))
                    * size_t(geometry::truncated_height(src->Bounds())));
                for (uint8& m : mask)
                    m = g.byte();
                const uint8* m = g.below(2) == 0 ? mask.data() : nullptr;
                const BRect r = g.rect(*src);
                const BPoint p = g.point(*dx);
                const status_t cx = candidate.copy(dx.get(), src.get(), r, p, mode, m);
                const status_t cy = ref.copy(&dy, src.get(), r, p, mode, m);
                check(cx == cy && fixtures::contents(*dx) == fixtures::contents(dy),
                    describe("copy_bitmap", ss, ds, dy));

                // set_bitmap, equal widths as callers pass them, heights that sometimes differ.
                const int32 w = 1 + g.below(g.below(4) == 0 ? 90 : 23), h = 1 + g.below(9);
                auto s2 = g.bitmap(ss, w, h);
                auto ex = g.bitmap(ds, w, g.below(5) == 0 ? 1 + g.below(9) : h);
                BBitmap ey(ex.get());
                const bool dither = g.below(2) == 0;
                const status_t tx = candidate.set(ex.get(), s2.get(), dither);
                const status_t ty = ref.set(&ey, s2.get(), dither);
                check(tx == ty && fixtures::contents(*ex) == fixtures::contents(ey),
                    describe(dither ? "set_bitmap dither" : "set_bitmap", ss, ds, ey));

                // scale_bitmap: halving (the 2:1 box), shrinking and enlarging.
                const int32 sw = 1 + g.below(24), sh = 1 + g.below(16);
                auto s3 = g.bitmap(ss, sw, sh);
                if (g.below(3) == 0)  // a faint image: box alphas that sum to a handful
                    for (int32 i = 0; i < s3->BitsLength(); i++)
                        fixtures::bytes(*s3)[i] &= 3;
                const bool halve = g.below(2) == 0 && sw % 2 == 0 && sh % 2 == 0;
                auto fx = halve ? g.bitmap(ds, sw / 2, sh / 2) : g.bitmap(ds);
                BBitmap fy(fx.get());
                const status_t qx = candidate.scale(fx.get(), s3.get());
                const status_t qy = ref.scale(&fy, s3.get());
                check(qx == qy && fixtures::contents(*fx) == fixtures::contents(fy),
                    describe("scale_bitmap", ss, ds, fy));
            }
        }
    }
    return mismatches;
}

// A word-wise B_RGBA32 to B_RGB16 narrowing in the shape of the real fast path; Shortfall
// pixels at each row's end are left out, 0 making it correct.
template <int Shortfall>
status_t narrowing_variant(BBitmap* dst, const BBitmap* src, bool dither)
{
    using namespace geometry;
    const int64 w = rounded_width(dst->Bounds());
    const plane s = plane_of(src), d = plane_of(dst);
    if (dither || src->ColorSpace() != B_RGBA32 || dst->ColorSpace() != B_RGB16
        || rounded_width(src->Bounds()) != w || d.rows() < s.rows() || w * 4 > s.bpr
        || w * 2 > d.bpr)
        return reference::set_bitmap(dst, src, dither);
    for (int64 y = 0; y < s.rows(); y++) {
        for (int64 x = 0; x + Shortfall < w; x++) {
            uint32 p;
            std::memcpy(&p, s.at(y * s.bpr + 4 * x), 4);
            const uint16 q = uint16(((p >> 8) & 0xf800) | ((p >> 5) & 0x07e0) | ((p >> 3) & 0x1f));
            std::memcpy(d.at(y * d.bpr + 2 * x), &q, 2);
        }
    }
    return B_OK;
}

}  // namespace

// The run is at the level CTest asked for: otherwise every run would test the same level.
TEST(Differential, RunsAtTheLevelAsked)
{
    const char* asked = std::getenv("VOVURERU_BITMAP_TEST_LEVEL");
    if (asked == nullptr)
        GTEST_SKIP() << "run outside CTest's list of levels";
    const level levels[] = {level::reference, level::words, level::sse2, level::avx2};
    const level* wanted = std::find_if(std::begin(levels), std::end(levels),
        [&](level l) { return std::string(level_name(l)) == asked; });
    ASSERT_NE(wanted, std::end(levels)) << asked;
    if (*wanted > best_level())
        GTEST_SKIP() << "this processor does not run " << asked;
    EXPECT_STREQ(level_name(active_level()), asked);
}

TEST(Differential, FastPathsMatchTheReference)
{
    if (active_level() == level::reference)
        GTEST_SKIP() << "the reference level runs no fast path";
    for (uint32 seed : {1u, 2u, 3u}) {
        const auto mismatches = compare(kPublic, kReference, seed, 12);
        std::string all;
        for (const std::string& m : mismatches)
            all += "\n  " + m;
        EXPECT_TRUE(mismatches.empty()) << "seed " << seed << ":" << all;
    }
}

TEST(Differential, HarnessCatchesAPlantedOffByOne)
{
    Impl planted = kReference;
    planted.set = narrowing_variant<1>;
    const auto mismatches = compare(planted, kReference, 9, 12);
    ASSERT_FALSE(mismatches.empty());
    EXPECT_NE(mismatches.front().find("set_bitmap 0x2008 -> 0x5"), std::string::npos)
        << mismatches.front();

    // The same variant without the planted fault passes: the mismatch was the fault's.
    Impl sound = kReference;
    sound.set = narrowing_variant<0>;
    EXPECT_TRUE(compare(sound, kReference, 9, 12).empty());
}

// The harness only proves something if the fast paths really answer for the hot cases.
TEST(Differential, FastPathsServeTheHotCases)
{
    const level l = active_level();
    if (l == level::reference)
        GTEST_SKIP() << "the reference level runs no fast path";
    auto rgba = fixtures::make(8, 8, B_RGBA32), rgba2 = fixtures::make(8, 8, B_RGBA32);
    auto rgb16 = fixtures::make(8, 8, B_RGB16), rgb16b = fixtures::make(8, 8, B_RGB16);
    auto half = fixtures::make(4, 4, B_RGBA32), rgb24 = fixtures::make(8, 8, B_RGB24);
    EXPECT_TRUE(fast::set_bitmap(l, rgb16.get(), rgba.get(), false));
    EXPECT_TRUE(fast::set_bitmap(l, rgba.get(), rgb16.get(), true));
    EXPECT_TRUE(fast::copy_bitmap(l, rgba2.get(), rgba.get(), BRect(0, 0, 7, 7), B_ORIGIN,
        B_OP_OVER, nullptr));
    EXPECT_TRUE(fast::blend_bitmap_color(l, rgba.get(), B_TRANSPARENT_COLOR, 0));
    uint8* s = fast::make_stencil(l, rgba.get(), B_TRANSPARENT_COLOR, 3).value_or(nullptr);
    EXPECT_NE(s, nullptr);
    std::free(s);
    EXPECT_TRUE(fast::mix_bitmaps(l, rgb16.get(), rgb16.get(), rgb16b.get(), 7));
    EXPECT_TRUE(fast::scale_bitmap(l, half.get(), rgba.get()));
    // And step aside where the reference alone answers.
    EXPECT_FALSE(fast::set_bitmap(l, rgb24.get(), rgba.get(), false));
    EXPECT_TRUE(fast::copy_bitmap(l, rgba2.get(), rgba.get(), BRect(0, 0, 7, 7), B_ORIGIN,
        B_OP_COPY, nullptr));
    EXPECT_FALSE(fast::copy_bitmap(l, rgba2.get(), rgba.get(), BRect(1, 0, 7, 7), B_ORIGIN,
        B_OP_COPY, nullptr));
}
