// set_bitmap's fast path: one row converter per colour-space pair, chosen once per call;
// the hot pairs (32-bit to and from 16- and 15-bit, byte-order swaps) have word-wise kernels.
#include <bitmap/Fast.h>

#include <bitmap/Arithmetic.h>
#include <bitmap/FastKernels.h>
#include <bitmap/Geometry.h>
#include <bitmap/PixelFunctions.h>

#include <algorithm>

namespace BExperimental::fast {

using namespace geometry;
using pixels::format;

namespace {

template <color_space S, color_space D>
void convert_row(const uint8* s, uint8* d, int64 n, const color_map* map)
{
    for (int64 i = 0; i < n; i++)
        format<D>::write(d + i * format<D>::bytes, format<S>::read(s + i * format<S>::bytes, map), map);
}

template <color_space S, color_space D>
void dither_row(const uint8* s, uint8* d, int64 n, const color_map* map)
{
    int32 red = 0, green = 0, blue = 0, alpha = 0;
    for (int64 i = 0; i < n; i++) {
        const rgb_color c = format<S>::read(s + i * format<S>::bytes, map);
        red += c.red, green += c.green, blue += c.blue, alpha += c.alpha;
        const rgb_color out = {uint8(std::clamp(red, 0, 255)), uint8(std::clamp(green, 0, 255)),
                               uint8(std::clamp(blue, 0, 255)), uint8(std::clamp(alpha, 0, 255))};
        uint8* p = d + i * format<D>::bytes;
        format<D>::write(p, out, map);
        const rgb_color stored = format<D>::read(p, map);
        red -= stored.red, green -= stored.green, blue -= stored.blue, alpha -= stored.alpha;
    }
}

// The dithered narrowing to B_RGB16 with plain integers: the writer drops alpha and the reader
// gives 255 back, so the alpha remainder never reaches a stored bit and is not kept.
void dither_rgba32_to_rgb16(const uint8* s, uint8* d, int64 n, const color_map*)
{
    int32 red = 0, green = 0, blue = 0;
    for (int64 i = 0; i < n; i++) {
        const uint32 w = load32(s + 4 * i);
        red += int32((w >> 16) & 0xff), green += int32((w >> 8) & 0xff), blue += int32(w & 0xff);
        const uint32 r5 = uint32(std::clamp(red, 0, 255)) >> 3, g6 = uint32(std::clamp(green, 0, 255)) >> 2,
                     b5 = uint32(std::clamp(blue, 0, 255)) >> 3;
        store16le(d + 2 * i, uint16(r5 << 11 | g6 << 5 | b5));
        red -= int32(arithmetic::widen5(r5)), green -= int32(arithmetic::widen6(g6));
        blue -= int32(arithmetic::widen5(b5));
    }
}

struct converters {
    row_kernel convert = nullptr;
    row_kernel dither = nullptr;
};

converters converters_for(color_space s, color_space d)
{
    converters c = pixels::with_format(
        s,
        [&]<color_space S>() {
            return pixels::with_format(
                d, [&]<color_space D>() { return converters{convert_row<S, D>, dither_row<S, D>}; },
                converters{});
        },
        converters{});
    if (row_kernel k = word_converter(s, d))
        c.convert = k;
    if (s == B_RGBA32 && d == B_RGB16)
        c.dither = dither_rgba32_to_rgb16;
    return c;
}

}  // namespace

std::optional<status_t> set_bitmap(BBitmap* dst, const BBitmap* src, bool dither)
{
    if (dst->ColorSpace() == src->ColorSpace())
        return std::nullopt;  // the reference path already copies raw rows
    const converters c = converters_for(src->ColorSpace(), dst->ColorSpace());
    if (c.convert == nullptr)
        return std::nullopt;  // the platform's conversion
    const row_kernel kernel = dither ? c.dither : c.convert;
    const color_map* map = system_colors();
    const int32 sb = bytes_per_pixel_for(src->ColorSpace());
    const int32 db = bytes_per_pixel_for(dst->ColorSpace());

    const plane s = plane_of(src), d = plane_of(dst);
    const int64 w = columns_within(d, rounded_width(dst->Bounds()), db);
    int64 sp = 0, dp = 0;
    bool ended = s.length == 0 || d.length == 0;
    while (!ended) {
        const int64 n = std::min({w, (s.length - sp) / sb, (d.length - dp) / db});
        kernel(s.at(sp), d.at(dp), n, map);
        if (n < w) {
            sp += n * sb;
            break;
        }
        sp += s.bpr;
        dp += d.bpr;
        ended = sp >= s.length || dp >= d.length;
    }
    if (sp < s.length)
        dst->SetBits(src->Bits(), src->BitsLength(), 0, src->ColorSpace());
    return B_OK;
}

}  // namespace BExperimental::fast
