// Fast paths of blend_bitmap_color and make_stencil: inline formats per colour space, a scan
// for non-opaque pixels when the amount is 0, and a per-call table in place of the division.
#include <bitmap/Fast.h>

#include <bitmap/Arithmetic.h>
#include <bitmap/FastAvx2.h>
#include <bitmap/FastKernels.h>
#include <bitmap/Geometry.h>
#include <bitmap/PixelFunctions.h>
#include <bitmap/Simd.h>

#include <cstdlib>
#include <cstring>

namespace BExperimental::fast {

using namespace geometry;
using pixels::format;

namespace {

// Tints a bitmap in place and builds a byte map of each pixel's distance from a key colour. The
// two entry points at the end take the bitmap's plane and choose a row loop by colour space:
// B_RGBA32 goes to kernels picked by level, other served spaces to generic loops that read and
// write through format. Within a B_RGBA32 kernel one index x runs through the AVX2 part, the SSE2
// steps and the scalar tail, so each part starts where the last one stopped. The word-wise blend
// must keep to the per-pixel rule set here, or levels would differ in their bytes.
inline rgb_color blend_pixel(rgb_color c, rgb_color color, uint8 amount)
{
    if (c.alpha == 0 && color.alpha == 255)
        return color;
    rgb_color r = blend_color(c, color, amount);
    if (r.alpha < color.alpha)
        r.alpha = color.alpha;
    return r;
}

// Whether every pixel this space can hold reads as opaque.
template <color_space S>
constexpr bool always_opaque = S == B_RGB32 || S == B_RGB32_BIG || S == B_RGB16 || S == B_RGB16_BIG
    || S == B_RGB15 || S == B_RGB15_BIG;

// A row is done only if its w pixels fit in the data; padding after the last row may be absent.
// With w * n = 12, bpr 16 and length 28, the rows at 0 and 16 are both done. bpr must not be 0, or
// start would never advance.
template <color_space S>
void blend_rows(const plane& p, int64 w, rgb_color color, uint8 amount, const color_map* map)
{
    constexpr int32 n = format<S>::bytes;
    for (int64 start = 0; start + w * n <= p.length; start += p.bpr) {
        uint8* row = p.at(start);
        for (int64 x = 0; x < w; x++) {
            const rgb_color c = format<S>::read(row + x * n, map);
            // Passing over the write keeps the stored bytes of opaque pixels exactly, with no
            // round trip through rgb_color.
            if (c.alpha == 255 && amount == 0)
                continue;
            format<S>::write(row + x * n, blend_pixel(c, color, amount), map);
        }
    }
}

// Amount 0 on B_RGBA32: blocks of eight opaque pixels are passed over with one test; the rest
// get the rule pixel by pixel.
template <level L>
void blend_zero_row_rgba32(uint8* row, int64 w, rgb_color color)
{
    int64 x = 0;
    if constexpr (L == level::avx2)
        x = avx2::blend_zero_rgba32(row, w,
            uint32(color.alpha) << 24 | uint32(color.red) << 16 | uint32(color.green) << 8
                | color.blue);
    for (; x + 8 <= w; x += 8) {
        // The AND of eight words keeps a top byte of 0xff only if all eight alphas are 255; a
        // single alpha of 254 makes it 0xfe and sends the block to the per-pixel loop.
        uint32 all = 0xffffffffu;
        for (int k = 0; k < 8; k++)
            all &= load32(row + 4 * (x + k));
        if ((all >> 24) == 0xff)
            continue;
        for (int k = 0; k < 8; k++) {
            uint8* p = row + 4 * (x + k);
            const rgb_color c = format<B_RGBA32>::read(p, nullptr);
            if (c.alpha != 255)
                format<B_RGBA32>::write(p, blend_pixel(c, color, 0), nullptr);
        }
    }
    for (; x < w; x++) {
        uint8* p = row + 4 * x;
        const rgb_color c = format<B_RGBA32>::read(p, nullptr);
        if (c.alpha != 255)
            format<B_RGBA32>::write(p, blend_pixel(c, color, 0), nullptr);
    }
}

// Amount above 0 on B_RGBA32, word-wise: the same rule without a branch per channel.
template <level L>
void blend_row_rgba32(uint8* row, int64 w, uint32 color_word, uint8 amount)
{
    using arithmetic::div255;
    const uint32 keep = 255u - amount;
    // The colour's share is the same for the whole row, so it is multiplied out once. With keep, a
    // channel's sum is at most 255 * 255 = 65025, which also fits the 16-bit lanes of the SSE2
    // steps.
    const uint32 cb = (color_word & 0xff) * amount, cg = ((color_word >> 8) & 0xff) * amount;
    const uint32 cr = ((color_word >> 16) & 0xff) * amount, ca = (color_word >> 24) * amount;
    const uint32 color_alpha = color_word >> 24;
    int64 x = L == level::avx2 ? avx2::blend_colour_rgba32(row, w, color_word, amount) : 0;
#ifdef VOVURERU_SSE2
    if constexpr (L >= level::sse2) {
        const __m128i zero = _mm_setzero_si128(), keepv = _mm_set1_epi16(short(keep));
        // _mm_set_epi16 takes the highest lane first, so from the bottom the lanes run blue,
        // green, red, alpha, as in the unpacked pixel. The casts keep the 16-bit patterns of
        // products above 32767.
        const __m128i k = _mm_set_epi16(short(ca), short(cr), short(cg), short(cb), short(ca),
            short(cr), short(cg), short(cb));
        const __m128i clear = _mm_set1_epi32(int(B_TRANSPARENT_MAGIC_RGBA32));
        const __m128i floor_alpha = _mm_set1_epi32(int(color_alpha << 24));
        const __m128i colour = _mm_set1_epi32(int(color_word));
        for (; x + 4 <= w; x += 4) {
            const __m128i c = simd::load(row + 4 * x);
            const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(c, zero), keepv), k);
            const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(c, zero), keepv), k);
            __m128i r =
                simd::replace_clear(_mm_packus_epi16(simd::div255(lo), simd::div255(hi)), clear);
            r = _mm_max_epu8(r, floor_alpha);
            // empty is taken from c, the pixel before mixing, because r may already have had its
            // alpha raised.
            if (color_alpha == 255) {
                const __m128i empty = _mm_cmpeq_epi32(_mm_srli_epi32(c, 24), zero);
                r = _mm_or_si128(_mm_andnot_si128(empty, r), _mm_and_si128(empty, colour));
            }
            simd::store(row + 4 * x, r);
        }
    }
#endif
    for (; x < w; x++) {
        const uint32 c = load32(row + 4 * x);
        uint32 r = div255((c >> 24) * keep + ca) << 24
            | div255(((c >> 16) & 0xff) * keep + cr) << 16
            | div255(((c >> 8) & 0xff) * keep + cg) << 8 | div255((c & 0xff) * keep + cb);
        // The order of these three tests matters: a clear result first becomes the transparent
        // colour, then alpha is raised to the colour's, and last a pixel that was clear at the
        // start takes an opaque colour whole.
        if ((r >> 24) == 0)
            r = B_TRANSPARENT_MAGIC_RGBA32;
        if ((r >> 24) < color_alpha)
            r = (r & 0x00ffffffu) | color_alpha << 24;
        if ((c >> 24) == 0 && color_alpha == 255)
            r = color_word;
        store32(row + 4 * x, r);
    }
}

#ifdef VOVURERU_SSE2
// Four pixels' mean differences from the key, rounded up, in 32-bit lanes.
inline __m128i mean_difference(__m128i c, __m128i key)
{
    const __m128i zero = _mm_setzero_si128();
    // A pixel with alpha 0 is compared as the transparent colour, so leftover colour bytes in it
    // do not affect its distance.
    const __m128i clear = _mm_cmpeq_epi32(_mm_srli_epi32(c, 24), zero);
    c = _mm_or_si128(_mm_andnot_si128(clear, c),
        _mm_and_si128(clear, _mm_set1_epi32(int(B_TRANSPARENT_MAGIC_RGBA32))));
    const __m128i diff = _mm_or_si128(_mm_subs_epu8(c, key), _mm_subs_epu8(key, c));
    const __m128i low = _mm_set1_epi32(0x00ff00ff);
    // Adds bytes 0 and 1 into the low 16 bits and bytes 2 and 3 into the high 16, each sum at most
    // 510, so nothing carries across.
    const __m128i pairs =
        _mm_add_epi32(_mm_and_si128(diff, low), _mm_and_si128(_mm_srli_epi32(diff, 8), low));
    const __m128i d =
        _mm_add_epi32(_mm_and_si128(pairs, _mm_set1_epi32(0xffff)), _mm_srli_epi32(pairs, 16));
    return _mm_srli_epi32(_mm_add_epi32(d, _mm_set1_epi32(3)), 2);
}

// 255 where m reaches the threshold, else (m * scale) >> 16, in 32-bit lanes.
inline __m128i stencil_lanes(__m128i m, __m128i below, __m128i scale)
{
    // _mm_mul_epu32 multiplies only lanes 0 and 2, into 64-bit products. Lanes 1 and 3 are
    // therefore shifted down, multiplied apart and shifted back up before the two results are
    // joined.
    const __m128i even = _mm_srli_epi64(_mm_mul_epu32(m, scale), 16);
    const __m128i odd =
        _mm_slli_epi64(_mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(m, 32), scale), 16), 32);
    const __m128i scaled =
        _mm_and_si128(_mm_or_si128(_mm_and_si128(even, _mm_set_epi32(0, -1, 0, -1)), odd),
            _mm_set1_epi32(0xff));
    // below is one less than the tolerance, so "greater than below" means "reaches the tolerance".
    // The scaled value in such a lane is thrown away.
    const __m128i full = _mm_cmpgt_epi32(m, below);
    return _mm_or_si128(_mm_andnot_si128(full, scaled), _mm_and_si128(full, _mm_set1_epi32(255)));
}
#endif

// B_RGBA32 rows, sixteen pixels at a time: the same mean difference, and the division by the
// tolerance as a multiplication that is exact for every m below it.
template <level L>
void stencil_row_rgba32(const uint8* row, uint8* out, int64 w, rgb_color key, uint32 tolerance,
    const uint8* value)
{
    const uint32 key_word = uint32(key.alpha) << 24 | uint32(key.red) << 16 | uint32(key.green) << 8
        | key.blue;
    // Tolerance 0 uses the same threshold as 1: an exact match gives 0 and m of 1 or more gives
    // 255. Subtracting from 0 would wrap to -1 in the signed compare, and exact matches would give
    // 255 too.
    const uint32 below_tolerance = tolerance == 0 ? 0 : tolerance - 1;
    int64 x = L == level::avx2 ? avx2::stencil_rgba32(row, out, w, key_word, below_tolerance,
                  arithmetic::stencil_scale(tolerance))
                               : 0;
#ifdef VOVURERU_SSE2
    if constexpr (L >= level::sse2) {
        const __m128i k = _mm_set1_epi32(int(key_word));
        const __m128i below = _mm_set1_epi32(int(below_tolerance));
        const __m128i scale = _mm_set1_epi32(int(arithmetic::stencil_scale(tolerance)));
        for (; x + 16 <= w; x += 16) {
            __m128i q[4];
            for (int i = 0; i < 4; i++)
                q[i] = stencil_lanes(mean_difference(simd::load(row + 4 * (x + 4 * i)), k), below,
                    scale);
            // Values are at most 255, so neither saturating pack alters them, and at 128 bits the
            // bytes come out in pixel order.
            const __m128i bytes =
                _mm_packus_epi16(_mm_packs_epi32(q[0], q[1]), _mm_packs_epi32(q[2], q[3]));
            simd::store(out + x, bytes);
        }
    }
#endif
    for (; x < w; x++) {
        rgb_color c = format<B_RGBA32>::read(row + 4 * x, nullptr);
        if (c.alpha == 0)
            c = B_TRANSPARENT_COLOR;
        const uint32 d = uint32(std::abs(c.red - key.red) + std::abs(c.green - key.green)
            + std::abs(c.blue - key.blue) + std::abs(c.alpha - key.alpha));
        // d is at most 1020, and (1020 + 3) / 4 = 255 is the last index of the table.
        out[x] = value[(d + 3) / 4];
    }
}

using stencil_kernel = void (*)(const uint8* row, uint8* out, int64 w, rgb_color key,
    uint32 tolerance, const uint8* value);

constexpr level_tables<stencil_kernel> kStencilKernels = {stencil_row_rgba32<level::words>,
    stencil_row_rgba32<level::sse2>, stencil_row_rgba32<level::avx2>};

// B_RGBA32 rows: amount 0, and any other amount.
struct blend_kernels {
    void (*zero)(uint8* row, int64 w, rgb_color color);
    void (*colour)(uint8* row, int64 w, uint32 color_word, uint8 amount);
};

// The word loop of amount 0 gains nothing from SSE2 steps.
constexpr level_tables<blend_kernels> kBlendKernels = {{
    {blend_zero_row_rgba32<level::words>, blend_row_rgba32<level::words>},
    {blend_zero_row_rgba32<level::words>, blend_row_rgba32<level::sse2>},
    {blend_zero_row_rgba32<level::avx2>, blend_row_rgba32<level::avx2>},
}};

template <color_space S>
uint8* stencil_rows(level l, const plane& p, int64 w, int64 h, rgb_color key, uint8 tolerance,
    const color_map* map)
{
    const size_t size = size_t(w) * size_t(h);
    // At least one byte is requested, as malloc(0) may return null and an empty bitmap would look
    // like a lack of memory.
    uint8* out = static_cast<uint8*>(std::malloc(size > 0 ? size : 1));
    if (out == nullptr)
        return nullptr;
    // The output for every mean difference m, computed once instead of m * 255 / tolerance.
    uint8 value[256];
    // With tolerance 10, m = 5 gives 1275 / 10 = 127, and m from 10 up gives 255.
    for (uint32 m = 0; m < 256; m++)
        value[m] = tolerance == 0 ? 255 : m >= tolerance ? 255 : uint8(m * 255 / tolerance);
    if (tolerance == 0)
        value[0] = 0;
    constexpr int32 n = format<S>::bytes;
    int64 k = 0;
    for (; k < h; k++) {
        const int64 start = k * p.bpr;
        // Stops at the first row that does not lie wholly within the data. k then counts the
        // finished rows, which the fill after the loop depends on.
        if (start >= p.length || start + w * n > p.length)
            break;
        const uint8* row = p.at(start);
        uint8* o = out + k * w;
        if constexpr (S == B_RGBA32) {
            kernels_at(kStencilKernels, l)(row, o, w, key, tolerance, value);
            continue;
        }
        for (int64 x = 0; x < w; x++) {
            rgb_color c = format<S>::read(row + x * n, map);
            if (c.alpha == 0)
                c = B_TRANSPARENT_COLOR;
            const uint32 d = uint32(std::abs(c.red - key.red) + std::abs(c.green - key.green)
                + std::abs(c.blue - key.blue) + std::abs(c.alpha - key.alpha));
            // With tolerance 0 only an exact match (d == 0) gives 0, which value[] says too.
            o[x] = value[(d + 3) / 4];
        }
    }
    // The block from malloc is uninitialised, so rows the loop did not reach are set to 0; when
    // all rows were done the length is 0.
    std::memset(out + k * w, 0, size_t(h - k) * size_t(w));
    return out;
}

}  // namespace

std::optional<status_t> blend_bitmap_color(level l, BBitmap* bitmap, rgb_color color, uint8 amount)
{
    const color_space space = bitmap->ColorSpace();
    const plane p = plane_of(bitmap);
    const int64 w = truncated_width(bitmap->Bounds());
    // With 0 bytes per row the row loops would never advance, so this returns first: success with
    // nothing written for a space that has pixel functions, and no answer for one that has not.
    if (p.bpr == 0)
        return pixel_functions_for(space) != nullptr ? std::optional<status_t>(B_OK) : std::nullopt;
    if (space == B_RGBA32) {
        const blend_kernels& k = kernels_at(kBlendKernels, l);
        const uint32 color_word = uint32(color.alpha) << 24 | uint32(color.red) << 16
            | uint32(color.green) << 8 | color.blue;
        for (int64 start = 0; start + w * 4 <= p.length; start += p.bpr) {
            // Amount 0 has its own kernel because it writes only pixels that are not opaque, while
            // the other one rewrites every pixel of the row.
            if (amount == 0)
                k.zero(p.at(start), w, color);
            else
                k.colour(p.at(start), w, color_word, amount);
        }
        return B_OK;
    }
    const color_map* map = system_colors();
    return pixels::with_format(
        space,
        [&]<color_space S>() {
            // If every pixel reads as opaque and the amount is 0, the loop would skip each one, so
            // it is not run at all.
            if (!(always_opaque<S> && amount == 0))
                blend_rows<S>(p, w, color, amount, map);
            return std::optional<status_t>(B_OK);
        },
        std::optional<status_t>());
}

std::optional<uint8*> make_stencil(level l, const BBitmap* bitmap, rgb_color key, uint8 tolerance)
{
    // The key gets the same treatment as clear pixels, so a key with alpha 0 is at distance 0 from
    // every transparent pixel, whatever its colour channels hold.
    if (key.alpha == 0)
        key = B_TRANSPARENT_COLOR;
    const plane p = plane_of(bitmap);
    const int64 w = truncated_width(bitmap->Bounds());
    const int64 h = truncated_height(bitmap->Bounds());
    const color_map* map = system_colors();
    return pixels::with_format(
        bitmap->ColorSpace(),
        [&]<color_space S>() {
            // A null pointer inside the optional is a final answer, out of memory; only an empty
            // optional means that this path does not serve the space.
            return std::optional<uint8*>(stencil_rows<S>(l, p, w, h, key, tolerance, map));
        },
        std::optional<uint8*>());
}

}  // namespace BExperimental::fast
