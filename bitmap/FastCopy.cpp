// copy_bitmap's fast pixel path: one row kernel per colour-space pair and rule, chosen once per
// call; 32-bit over and blend have word-wise kernels, a table of them per level. The row path is
// the reference's memcpy.
#include <bitmap/Fast.h>

#include <bitmap/Arithmetic.h>
#include <bitmap/Clip.h>
#include <bitmap/FastAvx2.h>
#include <bitmap/FastKernels.h>
#include <bitmap/Geometry.h>
#include <bitmap/PixelFunctions.h>
#include <bitmap/RawSizes.h>
#include <bitmap/Simd.h>

namespace BExperimental::fast {

using namespace geometry;
using pixels::format;

namespace {

// copy_bitmap settles on one of these per call from the drawing mode and from whether a mask was
// passed. kernel_for turns it into a row kernel, which then runs once for each clipped row. The
// two _mask rules read one mask byte per pixel, while over and blend use the source pixel's own
// alpha and copy uses neither.
enum class rule {
    copy,
    over,
    over_mask,
    blend,
    blend_mask
};

using copy_kernel = void (*)(const uint8* s, uint8* d, const uint8* mask, int64 n,
    const color_map* map);

// The rule is a template argument, so each instantiation keeps a single branch and the loop makes
// no per-pixel choice of rule. The mask may be null for copy, over and blend, because those
// branches never read it.
template <color_space S, color_space D, rule R>
void copy_row(const uint8* s, uint8* d, const uint8* mask, int64 n, const color_map* map)
{
    for (int64 i = 0; i < n; i++, s += format<S>::bytes, d += format<D>::bytes) {
        if constexpr (R == rule::copy) {
            format<D>::write(d, format<S>::read(s, map), map);
        } else if constexpr (R == rule::over_mask) {
            // A hard threshold with no mixing: a mask byte of 127 leaves the destination pixel
            // alone, 128 replaces it whole, source alpha included.
            if (mask[i] >= 128)
                format<D>::write(d, format<S>::read(s, map), map);
        } else if constexpr (R == rule::over) {
            const rgb_color c = format<S>::read(s, map);
            if (c.alpha >= 128)
                format<D>::write(d, c, map);
        } else {
            const rgb_color c = format<S>::read(s, map);
            // For plain blend the mask side of this choice is not evaluated, so a null mask is
            // fine there.
            const uint8 amount = R == rule::blend_mask ? mask[i] : c.alpha;
            const rgb_color r = blend_color(format<D>::read(d, map), c, amount);
            // A result of alpha 0 is stored as the one transparent colour, so leftover colour bits
            // never reach the destination. blend_words does the same for the word kernels.
            format<D>::write(d, r.alpha == 0 ? B_TRANSPARENT_COLOR : r, map);
        }
    }
}

// B_RGBA32 to B_RGBA32, the base build of the word loops (FastAvx2.cpp has the AVX2 one).
void over_rgba32(const uint8* s, uint8* d, const uint8*, int64 n, const color_map*)
{
    loops::over_rgba32(s, d, n);
}

void over_mask_rgba32(const uint8* s, uint8* d, const uint8* mask, int64 n, const color_map*)
{
    loops::over_mask_rgba32(s, d, mask, n);
}

// Nothing after this call finishes a tail, so the AVX2 loop has to cover all n pixels. The blend
// kernels below work differently: they continue from the count their AVX2 part returns.
void avx2_over_rgba32(const uint8* s, uint8* d, const uint8*, int64 n, const color_map*)
{
    avx2::over_rgba32(s, d, n);
}

void avx2_over_mask_rgba32(const uint8* s, uint8* d, const uint8* mask, int64 n, const color_map*)
{
    avx2::over_mask_rgba32(s, d, mask, n);
}

// Mixes the four bytes of two B_RGBA32 words separately, alpha by the same amount as the colours.
// The channels are taken apart first so that no product can carry into its neighbour.
inline uint32 blend_words(uint32 dw, uint32 sw, uint32 amount)
{
    using arithmetic::mix;
    const uint32 b = mix(dw & 0xff, sw & 0xff, amount);
    const uint32 g = mix((dw >> 8) & 0xff, (sw >> 8) & 0xff, amount);
    const uint32 r = mix((dw >> 16) & 0xff, (sw >> 16) & 0xff, amount);
    const uint32 a = mix(dw >> 24, sw >> 24, amount);
    return a == 0 ? B_TRANSPARENT_MAGIC_RGBA32 : (a << 24 | r << 16 | g << 8 | b);
}

template <level L>
void blend_rgba32(const uint8* s, uint8* d, const uint8*, int64 n, const color_map*)
{
    // The AVX2 part returns how many pixels it finished, and the loops below resume at that index.
    // At the other levels they start from 0.
    int64 i = L == level::avx2 ? avx2::blend_rgba32(s, d, n) : 0;
#ifdef VOVURERU_SSE2
    if constexpr (L >= level::sse2) {
        // This must be the word blend_words gives for alpha 0, or a pixel's result would depend on
        // whether it fell in a group of four or in the tail.
        const __m128i clear = _mm_set1_epi32(int(B_TRANSPARENT_MAGIC_RGBA32));
        // Only whole groups of four are taken, so a load never runs past the row. With n = 10 and
        // i starting at 0, two groups cover pixels 0 to 7 and the word loop does 8 and 9.
        for (; i + 4 <= n; i += 4) {
            const __m128i sw = simd::load(s + 4 * i);
            simd::store(d + 4 * i,
                simd::replace_clear(simd::mix_bytes(simd::load(d + 4 * i), sw,
                                        simd::spread_alpha(sw)),
                    clear));
        }
    }
#endif
    for (; i < n; i++) {
        const uint32 sw = load32(s + 4 * i);
        store32(d + 4 * i, blend_words(load32(d + 4 * i), sw, sw >> 24));
    }
}

template <level L>
void blend_mask_rgba32(const uint8* s, uint8* d, const uint8* mask, int64 n, const color_map*)
{
    // Has the same three stages as blend_rgba32. Only the source of the amount differs: mask[i]
    // replaces the source alpha, which is then mixed like any other channel.
    int64 i = L == level::avx2 ? avx2::blend_mask_rgba32(s, d, mask, n) : 0;
#ifdef VOVURERU_SSE2
    if constexpr (L >= level::sse2) {
        const __m128i clear = _mm_set1_epi32(int(B_TRANSPARENT_MAGIC_RGBA32));
        for (; i + 4 <= n; i += 4) {
            const __m128i mixed = simd::mix_bytes(simd::load(d + 4 * i), simd::load(s + 4 * i),
                simd::spread_mask(mask + i));
            simd::store(d + 4 * i, simd::replace_clear(mixed, clear));
        }
    }
#endif
    for (; i < n; i++)
        store32(d + 4 * i, blend_words(load32(d + 4 * i), load32(s + 4 * i), mask[i]));
}

// Turns the run-time rule into the matching copy_row instantiation for one colour-space pair.
template <color_space S, color_space D>
copy_kernel generic_kernel(rule r)
{
    switch (r) {
        case rule::copy:
            return copy_row<S, D, rule::copy>;
        case rule::over:
            return copy_row<S, D, rule::over>;
        case rule::over_mask:
            return copy_row<S, D, rule::over_mask>;
        case rule::blend:
            return copy_row<S, D, rule::blend>;
        case rule::blend_mask:
            return copy_row<S, D, rule::blend_mask>;
    }
    // Reached only if r holds a value outside the enumerators.
    return nullptr;
}

// B_RGBA32 to B_RGBA32 by each rule but the plain copy.
struct rgba32_kernels {
    copy_kernel over;
    copy_kernel over_mask;
    copy_kernel blend;
    copy_kernel blend_mask;
};

// The rows stand in the order words, sse2, avx2. The first two share the over kernels, since those
// have just a base build and an AVX2 one.
constexpr level_tables<rgba32_kernels> kRgba32Kernels = {{
    {over_rgba32, over_mask_rgba32, blend_rgba32<level::words>, blend_mask_rgba32<level::words>},
    {over_rgba32, over_mask_rgba32, blend_rgba32<level::sse2>, blend_mask_rgba32<level::sse2>},
    {avx2_over_rgba32, avx2_over_mask_rgba32, blend_rgba32<level::avx2>,
        blend_mask_rgba32<level::avx2>},
}};

// Prefers the word-wise kernels for B_RGBA32 on both sides and otherwise uses the generic ones.
// The result is null when either space has no format, which copy_bitmap takes as a reason to
// decline.
copy_kernel kernel_for(level l, color_space s, color_space d, rule r)
{
    if (s == B_RGBA32 && d == B_RGBA32) {
        const rgba32_kernels& k = kernels_at(kRgba32Kernels, l);
        switch (r) {
            case rule::over:
                return k.over;
            case rule::over_mask:
                return k.over_mask;
            case rule::blend:
                return k.blend;
            case rule::blend_mask:
                return k.blend_mask;
            // A plain copy has no entry in the table and goes on to the generic kernel below.
            case rule::copy:
                break;
        }
    }
    return pixels::with_format(
        s,
        [&]<color_space S>() {
            return pixels::with_format(
                d, [&]<color_space D>() { return generic_kernel<S, D>(r); }, copy_kernel(nullptr));
        },
        copy_kernel(nullptr));
}

// The row path when whole rows are copied between equal strides: the rows are one run of bytes
// on both sides, so one memcpy moves them. Anything else is the reference's row loop.
std::optional<status_t> copy_contiguous_rows(BBitmap* dst, const BBitmap* src, BRect source_rect,
    BPoint dest_point, int32 n)
{
    const plane s = plane_of(src), d = plane_of(dst);
    const int64 dst_columns = columns_within(d, truncated_width(dst->Bounds()), n);
    const int64 dst_rows = rows_within(d, truncated_height(dst->Bounds()));
    // The limits passed are the last valid column and row, hence the - 1. The area's right and
    // bottom are inclusive too, so its width is right - left + 1.
    const copy_area a = clip_copy(source_rect, dest_point, dst_columns - 1, dst_rows - 1);
    const int64 len = (a.right - a.left + 1) * n;
    // The rows form one run only if each starts at column 0 on both sides and fills the stride
    // exactly. 100 pixels of 4 bytes with strides of 400 qualify; with strides of 408 the 8
    // padding bytes would be overwritten, so the call declines.
    if (a.left != 0 || a.x != 0 || len != s.bpr || s.bpr != d.bpr || a.empty())
        return std::nullopt;
    // As many rows as both sides hold from their first copied row on.
    const int64 rows = std::min({a.bottom - a.top + 1, s.rows() - a.top, d.rows() - a.y});
    // The area may start below the last row the source holds, which makes the count zero or
    // negative. Without this test a negative count would become a huge size_t. Copying nothing
    // still counts as success.
    if (rows > 0)
        std::memcpy(d.at(a.y * d.bpr), s.at(a.top * s.bpr), size_t(rows * len));
    return B_OK;
}

}  // namespace

// An empty optional hands the call to the reference path, and it is returned only before a
// destination byte has been written. A status means the copy is complete.
std::optional<status_t> copy_bitmap(level l, BBitmap* dst, const BBitmap* src, BRect source_rect,
    BPoint dest_point, drawing_mode mode, const uint8* mask)
{
    const color_space ss = src->ColorSpace(), ds = dst->ColorSpace();
    // For equal spaces the row path's answer is final: if it declines, the pixel kernels below are
    // not tried.
    if (ss == ds && mode == B_OP_COPY && mask == nullptr && raw_bytes_per_pixel(ss) > 0)
        return copy_contiguous_rows(dst, src, source_rect, dest_point, raw_bytes_per_pixel(ss));
    // Every mode other than B_OP_COPY and B_OP_OVER is handled as a blend. A mask passed with
    // B_OP_COPY is ignored.
    const rule r = mode == B_OP_COPY ? rule::copy
        : mode == B_OP_OVER          ? (mask != nullptr ? rule::over_mask : rule::over)
                                     : (mask != nullptr ? rule::blend_mask : rule::blend);
    const copy_kernel kernel = kernel_for(l, ss, ds, r);
    if (kernel == nullptr)
        return std::nullopt;  // no pixel access: the reference path reports it
    const int32 sb = bytes_per_pixel_for(ss), db = bytes_per_pixel_for(ds);

    const plane s = plane_of(src), d = plane_of(dst);
    const int64 dst_columns = columns_within(d, truncated_width(dst->Bounds()), db);
    const int64 dst_rows = rows_within(d, truncated_height(dst->Bounds()));
    copy_area a = clip_copy(source_rect, dest_point, dst_columns - 1, dst_rows - 1);
    // The mask's row length is the source's width in pixels from its bounds, before the limit
    // columns_within sets. Using the limited width here would shift each later mask row.
    const int64 mw = truncated_width(src->Bounds());
    // clip_copy was given only the destination's limits, so the right and bottom edges are now cut
    // to what the source buffer holds. This may leave the area empty, so the test must follow it.
    a.right = std::min(a.right, columns_within(s, mw, sb) - 1);
    a.bottom = std::min(a.bottom, rows_within(s, truncated_height(src->Bounds())) - 1);
    if (a.empty())
        return B_OK;

    const color_map* map = system_colors();
    const int64 n = a.right - a.left + 1;
    // Starts at the mask byte of the first copied pixel. With mw = 10, left = 3 and top = 2 that
    // is byte 23, and the next row starts at 33.
    const uint8* mask_row = mask != nullptr ? mask + a.left + a.top * mw : nullptr;
    // row counts source rows and y destination rows. They advance together, so bounding row alone
    // is enough after the clipping above.
    for (int64 row = a.top, y = a.y; row <= a.bottom; row++, y++) {
        kernel(s.at(a.left * sb + row * s.bpr), d.at(a.x * db + y * d.bpr), mask_row, n, map);
        if (mask_row != nullptr)
            mask_row += mw;
    }
    return B_OK;
}

}  // namespace BExperimental::fast
