// The reference path of every operation: the algorithm step by step, one reader or writer call
// per pixel through pixel_access, with the data's own extent as the outer bound.
#include <bitmap/Reference.h>

#include <bitmap/Clip.h>
#include <bitmap/Geometry.h>
#include <bitmap/MixMethod.h>
#include <bitmap/RawSizes.h>

#include <cstdlib>
#include <cstring>

namespace BExperimental::reference {

using namespace geometry;

// Rewrites the pixels in place. The data's length and stride limit the rows, not the height of the
// bounds, and padding at the end of a row is left alone.
status_t blend_bitmap_color(BBitmap* bitmap, rgb_color color, uint8 amount)
{
    const pixel_access pa(bitmap->ColorSpace());
    if (!pa.valid())
        return B_BAD_VALUE;
    const plane p = plane_of(bitmap);
    const int64 row_length = int64(pa.bytes_per_pixel) * truncated_width(bitmap->Bounds());
    // p.bpr > 0 is needed for ending as well as for access: with an empty plane and a width of 0,
    // start would stay at 0 and the condition would hold forever.
    for (int64 start = 0; p.bpr > 0 && start + row_length <= p.length; start += p.bpr) {
        for (int64 x = 0; x < row_length; x += pa.bytes_per_pixel) {
            uint8* pixel = p.at(start + x);
            const rgb_color c = pa.reader(pixel, pa.colormap);
            // The pixel is not written back, so its bytes stay exactly as they were, including a
            // spare byte or bit that the writer would set.
            if (c.alpha == 255 && amount == 0)
                continue;
            // A fully transparent pixel has no colour worth mixing, so it takes an opaque colour
            // outright, whatever the amount, even 0.
            if (c.alpha == 0 && color.alpha == 255) {
                pa.writer(pixel, color, pa.colormap);
                continue;
            }
            rgb_color r = blend_color(c, color, amount);
            // Blending may not leave the pixel less opaque than the colour laid on it.
            if (r.alpha < color.alpha)
                r.alpha = color.alpha;
            pa.writer(pixel, r, pa.colormap);
        }
    }
    return B_OK;
}

// Gives 0 for a match with the key and up to 255 for a clear difference. The key must already be
// normalised as make_stencil does it: a key of alpha 0 with other colour bytes would not match
// transparent pixels.
uint8 stencil_value(rgb_color c, rgb_color key, uint8 tolerance)
{
    // Transparent pixels may carry different colour bytes; replacing them makes them all compare
    // alike.
    if (c.alpha == 0)
        c = B_TRANSPARENT_COLOR;
    if (tolerance == 0)
        return c == key ? 0 : 255;
    const uint32 d = uint32(std::abs(c.red - key.red) + std::abs(c.green - key.green)
        + std::abs(c.blue - key.blue) + std::abs(c.alpha - key.alpha));
    // The average difference over four channels, rounded up so that the smallest difference still
    // counts. With d = 10, m is 13 / 4 = 3; tolerance 6 then gives 3 * 255 / 6 = 127, and
    // tolerance 3 gives 255.
    const uint32 m = (d + 3) / 4;
    return m >= tolerance ? 255 : uint8(m * 255 / tolerance);
}

// The stencil holds one byte per pixel in rows of w bytes without padding, the layout in which
// copy_bitmap reads its mask. The buffer comes from malloc and passes to the caller, to be
// released with free.
uint8* make_stencil(const BBitmap* bitmap, rgb_color key, uint8 tolerance)
{
    const pixel_access pa(bitmap->ColorSpace());
    if (!pa.valid())
        return nullptr;
    const int64 w = truncated_width(bitmap->Bounds());
    const int64 h = truncated_height(bitmap->Bounds());
    const size_t size = size_t(w) * size_t(h);
    // malloc(0) may return null, so an empty bitmap asks for one byte; null then means failure
    // alone.
    uint8* out = static_cast<uint8*>(std::malloc(size > 0 ? size : 1));
    if (out == nullptr)
        return nullptr;
    if (key.alpha == 0)
        key = B_TRANSPARENT_COLOR;
    const plane p = plane_of(bitmap);
    int64 k = 0;
    for (; k < h; k++) {
        const int64 start = k * p.bpr;
        // Stops at the first row that is not wholly in the data. With a stride and row of 16 bytes
        // and 100 bytes of data, row 6 would end at 112, so k stays 6 and later rows are zeroed
        // below. An empty plane stops at k = 0.
        if (start >= p.length || start + w * pa.bytes_per_pixel > p.length)
            break;
        for (int64 x = 0; x < w; x++) {
            const rgb_color c = pa.reader(p.at(start + x * pa.bytes_per_pixel), pa.colormap);
            out[k * w + x] = stencil_value(c, key, tolerance);
        }
    }
    // Rows the data does not hold have no pixel to differ from the key.
    std::memset(out + k * w, 0, size_t(h - k) * size_t(w));
    return out;
}

namespace {

// Amount 0 gives p and 255 gives q exactly; between them the result is rounded down: 10 and 20 at
// 128 give 3830 / 255 = 15. It never exceeds the larger input, so a mixed field stays within its
// bits.
uint32 mix(uint32 p, uint32 q, uint8 amount)
{
    return (p * (255u - amount) + q * amount) / 255u;
}

uint16 load_le16(const uint8* p)
{
    return uint16(p[0] | p[1] << 8);
}

void store_le16(uint8* p, uint16 w)
{
    p[0] = uint8(w);
    p[1] = uint8(w >> 8);
}

}  // namespace

// Walks the data as one flat run, without rows, so row padding is mixed too. Each element is read
// from both sources before it is written, which lets dst be the same bitmap as a or b.
status_t mix_bitmaps(BBitmap* dst, const BBitmap* a, const BBitmap* b, uint8 amount)
{
    const plane d = plane_of(dst), pa = plane_of(a), pb = plane_of(b);
    // A plane without data makes this 0: the loops then do nothing and the call still returns B_OK
    // if the method is not refused.
    const int64 length = std::min({d.length, pa.length, pb.length});
    switch (mix_method_for(dst, a, b)) {
        case mix_method::bytewise:
            for (int64 i = 0; i < length; i++)
                d.bits[i] = uint8(mix(pa.bits[i], pb.bits[i], amount));
            return B_OK;
        case mix_method::words565:
            // i + 1 keeps an odd last byte from being read as half of a word. The fields are
            // unpacked and mixed apart, since weighting the whole word would carry bits from one
            // channel into the next.
            for (int64 i = 0; i + 1 < length; i += 2) {
                const uint16 p = load_le16(pa.at(i)), q = load_le16(pb.at(i));
                const uint32 blue = mix(p & 31, q & 31, amount);
                const uint32 green = mix((p >> 5) & 63, (q >> 5) & 63, amount);
                const uint32 red = mix(p >> 11, q >> 11, amount);
                store_le16(d.at(i), uint16(red << 11 | green << 5 | blue));
            }
            return B_OK;
        case mix_method::words555:
            for (int64 i = 0; i + 1 < length; i += 2) {
                const uint16 p = load_le16(pa.at(i)), q = load_le16(pb.at(i));
                uint16 r;
                // A transparent word gives way to the other one whole, regardless of amount; if
                // both are transparent, r = q keeps the pixel so. The test is for the exact magic
                // word: others are mixed, and get the top bit set below.
                if (p == B_TRANSPARENT_MAGIC_RGBA15) {
                    r = q;
                } else if (q == B_TRANSPARENT_MAGIC_RGBA15) {
                    r = p;
                } else {
                    const uint32 blue = mix(p & 31, q & 31, amount);
                    const uint32 green = mix((p >> 5) & 31, (q >> 5) & 31, amount);
                    const uint32 red = mix((p >> 10) & 31, (q >> 10) & 31, amount);
                    r = uint16(0x8000 | red << 10 | green << 5 | blue);
                }
                store_le16(d.at(i), r);
            }
            return B_OK;
        case mix_method::palette: {
            const color_map* map = system_colors();
            for (int64 i = 0; i < length; i++) {
                const uint8 p = pa.bits[i], q = pb.bits[i];
                if (p == B_TRANSPARENT_MAGIC_CMAP8) {
                    d.bits[i] = q;
                } else if (q == B_TRANSPARENT_MAGIC_CMAP8) {
                    d.bits[i] = p;
                } else {
                    // Indices have no order that could be averaged, so the mix is done on palette
                    // colours and mapped back. Red (255, 0, 0) and blue (0, 0, 255) at 128 give
                    // (127, 0, 128), which is key 15 << 10 | 16 = 15376.
                    const rgb_color cp = map->color_list[p], cq = map->color_list[q];
                    const uint32 red = mix(cp.red, cq.red, amount);
                    const uint32 green = mix(cp.green, cq.green, amount);
                    const uint32 blue = mix(cp.blue, cq.blue, amount);
                    d.bits[i] = map->index_map[(red >> 3) << 10 | (green >> 3) << 5 | blue >> 3];
                }
            }
            return B_OK;
        }
        case mix_method::refused:
            return B_BAD_VALUE;
    }
    return B_BAD_VALUE;
}

// Sets each destination pixel to the average of the block of source pixels it covers. All reading
// and writing here is in the source's colour space, hence the single pixel_access; a destination
// in another space goes through an intermediate bitmap.
status_t scale_bitmap(BBitmap* dst, const BBitmap* src)
{
    const pixel_access pa(src->ColorSpace());
    if (!pa.valid())
        return B_BAD_VALUE;
    const plane s = plane_of(src);
    const int64 SW = columns_within(s, rounded_width(src->Bounds()), pa.bytes_per_pixel);
    const int64 SH = rows_within(s, rounded_height(src->Bounds()));
    // Beyond this point the source has at least one pixel, so the blocks below always have one to
    // read.
    if (SW == 0 || SH == 0)
        return B_BAD_VALUE;

    BBitmap* work = dst;
    BBitmap* intermediate = nullptr;
    if (dst->ColorSpace() != src->ColorSpace()) {
        intermediate = new (std::nothrow) BBitmap(dst->Bounds(), src->ColorSpace());
        if (intermediate == nullptr || intermediate->InitCheck() != B_OK) {
            delete intermediate;
            // A destination without data has nothing to receive, so running out of memory is
            // reported only when there was something to write. The delete also covers the case
            // where the object exists but failed InitCheck.
            return plane_of(dst).length > 0 ? B_NO_MEMORY : B_OK;
        }
        work = intermediate;
    }
    const plane w = plane_of(work);
    const int64 W = columns_within(w, rounded_width(work->Bounds()), pa.bytes_per_pixel);
    const int64 H = rows_within(w, rounded_height(work->Bounds()));
    for (int64 j = 0; j < H; j++) {
        // Shrinking 5 rows to 2 gives blocks 0-1 and 2-4, without gap or overlap. Enlarging 2 rows
        // to 5 makes some blocks empty (y1 == y0); last_row then falls back to y0, and the source
        // rows used are 0, 0, 0, 1, 1. Columns work the same way.
        const int64 y0 = j * SH / H, y1 = (j + 1) * SH / H;
        const int64 last_row = y1 > y0 ? y1 - 1 : y0;
        for (int64 i = 0; i < W; i++) {
            const int64 x0 = i * SW / W, x1 = (i + 1) * SW / W;
            const int64 last_column = x1 > x0 ? x1 - 1 : x0;
            uint64 red = 0, green = 0, blue = 0, alpha = 0, count = 0;
            for (int64 y = y0; y <= last_row; y++) {
                for (int64 x = x0; x <= last_column; x++) {
                    const rgb_color c =
                        pa.reader(s.at(y * s.bpr + x * pa.bytes_per_pixel), pa.colormap);
                    // Colours are weighted by alpha so that transparent pixels do not tint the
                    // average. Opaque red beside transparent white sums to red 255, green 0, alpha
                    // 255, and yields pure red at alpha 127.
                    red += c.red * c.alpha / 255u;
                    green += c.green * c.alpha / 255u;
                    blue += c.blue * c.alpha / 255u;
                    alpha += c.alpha;
                    count += 1;
                }
            }
            rgb_color r = B_TRANSPARENT_COLOR;
            if (alpha != 0 && count != 0) {
                // Dividing by the alpha sum undoes the weighting. Each weighted term is at most
                // its pixel's alpha, so the quotients cannot pass 255 and the casts lose nothing.
                r = {uint8(red * 255 / alpha), uint8(green * 255 / alpha),
                    uint8(blue * 255 / alpha), uint8(alpha / count)};
                // The alpha average can round down to 0 from a sum above 0, as with 3 over 4
                // pixels; such a pixel is stored in the one standard transparent form.
                if (r.alpha == 0)
                    r = B_TRANSPARENT_COLOR;
            }
            pa.writer(w.at(j * w.bpr + i * pa.bytes_per_pixel), r, pa.colormap);
        }
    }
    if (intermediate == nullptr)
        return B_OK;
    // Converts the scaled pixels to the destination's space with dithering. The intermediate has
    // to live until this returns.
    const status_t status = set_bitmap(dst, intermediate, true);
    delete intermediate;
    return status;
}

namespace {

// Copies raw bytes of n per pixel between bitmaps of one colour space. The area's edges are
// inclusive, hence the + 1 in the length.
status_t copy_rows(BBitmap* dst, const BBitmap* src, const copy_area& a, int32 n)
{
    const plane s = plane_of(src), d = plane_of(dst);
    const int64 sx = a.left * n, dx = a.x * n;
    int64 len = (a.right - a.left + 1) * n;
    // Both cuts keep a row's run from spilling into the next row, on the source side and then on
    // the destination side.
    if (sx + len > s.bpr)
        len = s.bpr - sx;
    if (dx + len > d.bpr)
        len = d.bpr - dx;
    // An empty area is a success with nothing done. The check must come before size_t(len), where
    // a negative length would turn into a huge one.
    if (len <= 0)
        return B_OK;
    int64 so = sx + a.top * s.bpr, dof = dx + a.y * d.bpr;
    for (int64 row = 0; row <= a.bottom - a.top; row++) {
        if (so + len > s.length || dof + len > d.length)
            break;
        std::memcpy(d.at(dof), s.at(so), size_t(len));
        so += s.bpr;
        dof += d.bpr;
    }
    return B_OK;
}

}  // namespace

// Equal spaces under plain B_OP_COPY without a mask go by whole rows, which also serves B_GRAY8
// and the 24-bit spaces that pixel_access may refuse. The rest is read, combined and written pixel
// by pixel.
status_t copy_bitmap(BBitmap* dst, const BBitmap* src, BRect source_rect, BPoint dest_point,
    drawing_mode mode, const uint8* mask)
{
    const plane s = plane_of(src), d = plane_of(dst);
    const int64 dst_rows = rows_within(d, truncated_height(dst->Bounds()));
    const bool same = dst->ColorSpace() == src->ColorSpace();
    const int32 n = raw_bytes_per_pixel(src->ColorSpace());
    if (same && mode == B_OP_COPY && mask == nullptr && n > 0) {
        const int64 dst_columns = columns_within(d, truncated_width(dst->Bounds()), n);
        return copy_rows(dst, src,
            clip_copy(source_rect, dest_point, dst_columns - 1, dst_rows - 1), n);
    }

    const pixel_access sa(src->ColorSpace()), da(dst->ColorSpace());
    if (!sa.valid() || !da.valid())
        return B_BAD_VALUE;
    const int64 dst_columns = columns_within(d, truncated_width(dst->Bounds()), da.bytes_per_pixel);
    copy_area a = clip_copy(source_rect, dest_point, dst_columns - 1, dst_rows - 1);
    // The source side stays within the source's pixels, which the mask covers.
    const int64 mw = truncated_width(src->Bounds());
    // Edges are inclusive, so a count of columns or rows becomes an edge by taking 1 off; a source
    // without data gives -1.
    a.right = std::min(a.right, columns_within(s, mw, sa.bytes_per_pixel) - 1);
    a.bottom = std::min(a.bottom, rows_within(s, truncated_height(src->Bounds())) - 1);
    if (a.empty())
        return B_OK;

    const int64 rows = a.bottom - a.top + 1;
    const int64 span = (a.right - a.left + 1) * sa.bytes_per_pixel;
    int64 so = a.left * sa.bytes_per_pixel + a.top * s.bpr;
    int64 dof = a.x * da.bytes_per_pixel + a.y * d.bpr;
    // The mask is addressed by source coordinates, not by the copied area: for a source 10 pixels
    // wide, pixel (3, 2) has its byte at 3 + 2 * 10 = 23.
    const uint8* mask_row = mask != nullptr ? mask + a.left + a.top * mw : nullptr;
    for (int64 row = 0; row < rows; row++) {
        if (so >= s.length || dof >= d.length)
            break;
        const uint8* m = mask_row;
        // Source and destination offsets advance by their own pixel sizes, as the two spaces may
        // differ; the source span ends the row.
        for (int64 sp = so, dp = dof; sp < so + span;
             sp += sa.bytes_per_pixel, dp += da.bytes_per_pixel) {
            const uint8* sp_pixel = s.at(sp);
            uint8* dp_pixel = d.at(dp);
            if (mode == B_OP_COPY) {
                da.writer(dp_pixel, sa.reader(sp_pixel, sa.colormap), da.colormap);
            } else if (mode == B_OP_OVER) {
                if (m != nullptr) {
                    // The mask pointer moves on for skipped pixels too, or later pixels would be
                    // judged by the wrong byte. From 128 up the pixel is copied unblended, and the
                    // source's alpha is not tested.
                    if (*m++ >= 128)
                        da.writer(dp_pixel, sa.reader(sp_pixel, sa.colormap), da.colormap);
                } else {
                    const rgb_color c = sa.reader(sp_pixel, sa.colormap);
                    if (c.alpha >= 128)
                        da.writer(dp_pixel, c, da.colormap);
                }
            } else {
                const rgb_color c = sa.reader(sp_pixel, sa.colormap);
                // Modes other than B_OP_COPY and B_OP_OVER all blend; the mask byte takes the
                // place of the source's alpha as the weight.
                const uint8 amount = m != nullptr ? *m++ : c.alpha;
                const rgb_color r = blend_color(da.reader(dp_pixel, da.colormap), c, amount);
                da.writer(dp_pixel, r.alpha == 0 ? B_TRANSPARENT_COLOR : r, da.colormap);
            }
        }
        so += s.bpr;
        dof += d.bpr;
        // A null mask must stay null, since the choice above rests on that test.
        if (mask_row != nullptr)
            mask_row += mw;
    }
    return B_OK;
}

// Equal spaces are copied by rows, without dithering whatever the flag says. Otherwise pixels are
// converted in step, with the destination's width setting how many are taken from each source row.
status_t set_bitmap(BBitmap* dst, const BBitmap* src, bool dither)
{
    const plane s = plane_of(src), d = plane_of(dst);
    if (dst->ColorSpace() == src->ColorSpace()) {
        const int64 n = std::min(s.bpr, d.bpr);
        const int64 rows = std::min(s.rows(), d.rows());
        for (int64 row = 0; row < rows; row++)
            std::memcpy(d.at(row * d.bpr), s.at(row * s.bpr), size_t(n));
        // Rows that fit have been copied even when B_ERROR reports that the destination holds
        // fewer rows than the source.
        return d.rows() >= s.rows() ? B_OK : B_ERROR;
    }
    const pixel_access sa(src->ColorSpace()), da(dst->ColorSpace());
    if (!sa.valid() || !da.valid()) {
        dst->SetBits(src->Bits(), src->BitsLength(), 0, src->ColorSpace());
        return B_OK;
    }
    const int64 w = columns_within(d, rounded_width(dst->Bounds()), da.bytes_per_pixel);
    // Takes sp from the end of w pixels to the start of the next source row. It is negative when w
    // pixels are longer than a source row: 10 pixels of 4 bytes with a stride of 32 give -8.
    const int64 src_skip = s.bpr - w * sa.bytes_per_pixel;
    const int64 dst_skip = d.bpr - w * da.bytes_per_pixel;
    int64 sp = 0, dp = 0;
    bool ended = s.length == 0 || d.length == 0;
    while (!ended) {
        // Reset for each row, so rounding errors are carried to the right and not down into the
        // next row.
        int32 red = 0, green = 0, blue = 0, alpha = 0;
        for (int64 i = 0; i < w; i++) {
            if (sp + sa.bytes_per_pixel > s.length || dp + da.bytes_per_pixel > d.length) {
                ended = true;
                break;
            }
            const rgb_color c = sa.reader(s.at(sp), sa.colormap);
            if (!dither) {
                da.writer(d.at(dp), c, da.colormap);
            } else {
                // The sums hold this pixel plus the error left by its neighbour. A run of red 100
                // into B_RGB16 stores 98, carries 2, stores 98 again, carries 4, then reaches 104
                // and stores 106, which carries -2.
                red += c.red, green += c.green, blue += c.blue, alpha += c.alpha;
                // The carried error can push a sum below 0 or above 255; only the written value is
                // clamped, and the error is taken from the unclamped sum.
                const rgb_color out = {uint8(std::clamp(red, 0, 255)),
                    uint8(std::clamp(green, 0, 255)), uint8(std::clamp(blue, 0, 255)),
                    uint8(std::clamp(alpha, 0, 255))};
                da.writer(d.at(dp), out, da.colormap);
                if (i + 1 < w) {
                    // Reading the pixel back gives the colour the format really kept, so the error
                    // also covers palette matching and one-bit alpha. The last pixel of a row has
                    // no neighbour to pass it to.
                    const rgb_color stored = da.reader(d.at(dp), da.colormap);
                    red -= stored.red, green -= stored.green, blue -= stored.blue,
                        alpha -= stored.alpha;
                }
            }
            sp += sa.bytes_per_pixel;
            dp += da.bytes_per_pixel;
        }
        if (ended)
            break;
        sp += src_skip;
        dp += dst_skip;
        ended = sp >= s.length || dp >= d.length;
    }
    if (sp < s.length)
        dst->SetBits(src->Bits(), src->BitsLength(), 0, src->ColorSpace());
    return B_OK;
}

}  // namespace BExperimental::reference
