// scale_bitmap's fast path: inline formats per colour space, division-free premultiplication,
// and for B_RGBA32 halved in both directions a kernel over 2x2 boxes (one per level).
#include <bitmap/Fast.h>

#include <bitmap/Arithmetic.h>
#include <bitmap/FastKernels.h>
#include <bitmap/Geometry.h>
#include <bitmap/PixelFunctions.h>
#include <bitmap/Simd.h>

#include <new>

namespace BExperimental::fast {

using namespace geometry;
using pixels::format;

namespace {

using arithmetic::div255;

// Averages the pixels of one box. Colours are summed after multiplication by alpha and divided by
// the alpha sum at the end, so a transparent pixel lowers the result's alpha without tinting its
// colour. scale_boxes fills one per output pixel; the halving kernels do the same arithmetic on
// words.
struct box_sum {
    uint64 red = 0, green = 0, blue = 0, alpha = 0, count = 0;

    void add(rgb_color c)
    {
        // Each term is at most the pixel's alpha, so a colour sum never exceeds the alpha sum.
        // result() relies on this for quotients that fit a byte.
        red += div255(c.red * c.alpha);
        green += div255(c.green * c.alpha);
        blue += div255(c.blue * c.alpha);
        alpha += c.alpha;
        count += 1;
    }

    // Colour is divided by the alpha sum, alpha by the pixel count. One opaque pixel with red 255
    // and one transparent pixel give red 255 * 255 / 255 = 255 and alpha 255 / 2 = 127.
    rgb_color result() const
    {
        if (alpha == 0 || count == 0)
            return B_TRANSPARENT_COLOR;
        rgb_color r;
        // Alpha sums within the reciprocal table avoid a real division. Larger boxes take the
        // 64-bit division below.
        if (alpha < arithmetic::reciprocal.size()) {
            const uint32 a = uint32(alpha);
            r = {uint8(arithmetic::div_by_alpha_sum(uint32(red) * 255, a)),
                uint8(arithmetic::div_by_alpha_sum(uint32(green) * 255, a)),
                uint8(arithmetic::div_by_alpha_sum(uint32(blue) * 255, a)), uint8(alpha / count)};
        } else {
            r = {uint8(red * 255 / alpha), uint8(green * 255 / alpha), uint8(blue * 255 / alpha),
                uint8(alpha / count)};
        }
        // The average can round down to 0 although the sum does not, as with an alpha sum of 3
        // over 4 pixels.
        return r.alpha == 0 ? B_TRANSPARENT_COLOR : r;
    }
};

// Output pixel (i, j) averages the source columns from i * SW / W up to, but not including, (i +
// 1) * SW / W, and rows likewise. Neighbouring boxes share their edges, so shrinking neither skips
// nor repeats a source pixel.
template <color_space S>
void scale_boxes(const plane& s, int64 SW, int64 SH, const plane& w, int64 W, int64 H,
    const color_map* map)
{
    constexpr int32 n = format<S>::bytes;
    for (int64 j = 0; j < H; j++) {
        // Five rows into two give rows 0 to 1 for j = 0 and rows 2 to 4 for j = 1.
        const int64 y0 = j * SH / H, y1 = (j + 1) * SH / H;
        // When enlarging, both edges can fall on the same row. The box then takes that one row
        // instead of being empty: two rows into four give y0 = y1 = 0 for j = 0.
        const int64 last_row = y1 > y0 ? y1 - 1 : y0;
        uint8* out = w.at(j * w.bpr);
        int64 x1 = 0;
        for (int64 i = 0; i < W; i++) {
            // The previous box's right edge is this one's left edge, which saves a division per
            // pixel.
            const int64 x0 = x1;
            x1 = (i + 1) * SW / W;
            const int64 last_column = x1 > x0 ? x1 - 1 : x0;
            box_sum sum;
            for (int64 y = y0; y <= last_row; y++) {
                const uint8* row = s.at(y * s.bpr);
                for (int64 x = x0; x <= last_column; x++)
                    sum.add(format<S>::read(row + x * n, map));
            }
            format<S>::write(out + i * n, sum.result(), map);
        }
    }
}

#ifdef VOVURERU_SSE2
// Four pixels premultiplied in 16-bit lanes: colour * alpha / 255, and alpha itself.
inline void premultiply(__m128i pixels, __m128i& lo, __m128i& hi)
{
    const __m128i zero = _mm_setzero_si128();
    // _mm_set_epi16 lists the highest lane first, so the 255s sit in the alpha lanes. Alpha times
    // 255, divided by 255, comes out unchanged.
    const __m128i keep_alpha = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i colour_lanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    auto by_alpha = [&](__m128i v) {
        // Copies each pixel's alpha, lane 3 of its half, over all four of its lanes.
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xff), 0xff);
        // The largest product, 255 * 255 = 65025, fits 16 bits only when read as unsigned.
        return simd::div255(_mm_mullo_epi16(v,
            _mm_or_si128(_mm_and_si128(a, colour_lanes), keep_alpha)));
    };
    lo = by_alpha(_mm_unpacklo_epi8(pixels, zero));
    hi = by_alpha(_mm_unpackhi_epi8(pixels, zero));
}

// One box's sums (b, g, r, a in 32-bit lanes) to its B_RGBA32 word.
inline uint32 box_word(__m128i sums)
{
    const uint32 alpha = uint32(_mm_cvtsi128_si32(_mm_shuffle_epi32(sums, 0xff)));
    // Below 4 the averaged alpha would be 0. This also keeps a zero alpha sum out of the division.
    if (alpha < 4)
        return B_TRANSPARENT_MAGIC_RGBA32;
    // The sums are at most 4 * 255 = 1020, so the products are exact in a float and truncating the
    // quotient agrees with integer division.
    const __m128 q = _mm_div_ps(_mm_mul_ps(_mm_cvtepi32_ps(sums), _mm_set1_ps(255.0f)),
        _mm_set1_ps(float(alpha)));
    const __m128i c = _mm_cvttps_epi32(q);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(c, c), c);
    // The alpha lane went through the same division and holds 255 here, so it is masked off and
    // replaced by the average over four pixels.
    return (uint32(_mm_cvtsi128_si32(bytes)) & 0x00ffffffu) | (alpha / 4) << 24;
}
#endif

// B_RGBA32 into half its size: every box is the 2x2 block at (2i, 2j).
template <level L>
void halve_row_rgba32(const uint8* top, const uint8* bottom, uint8* out, int64 W)
{
    int64 i = 0;
#ifdef VOVURERU_SSE2
    if constexpr (L >= level::sse2) {
        const __m128i zero = _mm_setzero_si128();
        // Two output pixels consume four source pixels, 16 bytes, from each row. An odd last
        // output pixel is left to the word loop.
        for (; i + 2 <= W; i += 2) {
            __m128i tlo, thi, blo, bhi;
            premultiply(simd::load(top + 8 * i), tlo, thi);
            premultiply(simd::load(bottom + 8 * i), blo, bhi);
            const __m128i lo = _mm_add_epi16(tlo, blo), hi = _mm_add_epi16(thi, bhi);
            // lo holds two columns already summed over both rows. Moving the upper half down 8
            // bytes adds the second column to the first, leaving the box's sums in the low four
            // lanes.
            const __m128i first = _mm_add_epi16(lo, _mm_srli_si128(lo, 8));
            const __m128i second = _mm_add_epi16(hi, _mm_srli_si128(hi, 8));
            store32(out + 4 * i, box_word(_mm_unpacklo_epi16(first, zero)));
            store32(out + 4 * i + 4, box_word(_mm_unpacklo_epi16(second, zero)));
        }
    }
#endif
    for (; i < W; i++) {
        uint32 red = 0, green = 0, blue = 0, alpha = 0;
        const uint32 px[4] = {load32(top + 8 * i), load32(top + 8 * i + 4), load32(bottom + 8 * i),
            load32(bottom + 8 * i + 4)};
        for (uint32 c : px) {
            const uint32 a = c >> 24;
            red += div255(((c >> 16) & 0xff) * a);
            green += div255(((c >> 8) & 0xff) * a);
            blue += div255((c & 0xff) * a);
            alpha += a;
        }
        uint32 r = B_TRANSPARENT_MAGIC_RGBA32;
        // Uses the same limit as box_word, so both loops treat nearly transparent boxes alike. Two
        // opaque white pixels and two transparent ones sum to 510 per channel, which gives colour
        // 255 and alpha 510 / 4 = 127.
        if (alpha >= 4) {
            r = (alpha / 4) << 24 | arithmetic::div_by_alpha_sum(red * 255, alpha) << 16
                | arithmetic::div_by_alpha_sum(green * 255, alpha) << 8
                | arithmetic::div_by_alpha_sum(blue * 255, alpha);
        }
        store32(out + 4 * i, r);
    }
}

using halve_kernel = void (*)(const uint8* top, const uint8* bottom, uint8* out, int64 W);

// AVX2 adds nothing to the halving: that level keeps the SSE2 kernel.
constexpr level_tables<halve_kernel> kHalveKernels = {
    halve_row_rgba32<level::words>, halve_row_rgba32<level::sse2>, halve_row_rgba32<level::sse2>};

}  // namespace

// Scales in the source's colour space and converts afterwards if the destination's differs. An
// empty optional is returned only while the destination is still untouched.
std::optional<status_t> scale_bitmap(level l, BBitmap* dst, const BBitmap* src)
{
    const color_space space = src->ColorSpace();
    const pixel_functions* f = pixel_functions_for(space);
    if (f == nullptr)
        return std::nullopt;
    const plane s = plane_of(src);
    const int64 SW = columns_within(s, rounded_width(src->Bounds()), f->bytes_per_pixel);
    const int64 SH = rows_within(s, rounded_height(src->Bounds()));
    if (SW == 0 || SH == 0)
        return std::nullopt;

    BBitmap* intermediate = nullptr;
    BBitmap* work = dst;
    if (dst->ColorSpace() != space) {
        intermediate = new (std::nothrow) BBitmap(dst->Bounds(), space);
        // The allocation can yield null or a bitmap that failed to initialise. Deleting null is
        // harmless, so one branch serves both cases.
        if (intermediate == nullptr || intermediate->InitCheck() != B_OK) {
            delete intermediate;
            return std::nullopt;
        }
        work = intermediate;
    }
    const plane w = plane_of(work);
    // A W or H of 0 is harmless: the loops that divide by them then do not run.
    const int64 W = columns_within(w, rounded_width(work->Bounds()), f->bytes_per_pixel);
    const int64 H = rows_within(w, rounded_height(work->Bounds()));
    // Only an exact halving in both directions has 2x2 boxes throughout. A source 7 wide scaled to
    // 3 goes to scale_boxes, since 7 is not 2 * 3.
    if (space == B_RGBA32 && SW == 2 * W && SH == 2 * H) {
        const halve_kernel halve = kernels_at(kHalveKernels, l);
        for (int64 j = 0; j < H; j++)
            halve(s.at(2 * j * s.bpr), s.at((2 * j + 1) * s.bpr), w.at(j * w.bpr), W);
    } else {
        const color_map* map = system_colors();
        pixels::with_format(
            space,
            [&]<color_space S>() {
                scale_boxes<S>(s, SW, SH, w, W, H, map);
                return 0;
            },
            0);
    }
    if (intermediate == nullptr)
        return B_OK;
    // Dithers while converting into the destination's space. The status is kept so that the
    // intermediate is freed whether or not the conversion succeeds.
    const status_t status = BExperimental::set_bitmap(dst, intermediate, true);
    delete intermediate;
    return status;
}

}  // namespace BExperimental::fast
