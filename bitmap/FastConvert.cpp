// set_bitmap's fast path: one row converter per colour-space pair, chosen once per call;
// the hot pairs (32-bit to and from 16- and 15-bit, byte-order swaps) have word-wise kernels.
#include <bitmap/Fast.h>

#include <bitmap/Arithmetic.h>
#include <bitmap/FastKernels.h>
#include <bitmap/Geometry.h>
#include <bitmap/PixelFunctions.h>

#include <algorithm>
#include <array>

namespace BExperimental::fast {

using namespace geometry;
using pixels::format;

namespace {

template <color_space S, color_space D>
void convert_row(const uint8* s, uint8* d, int64 n, const color_map* map)
{
    for (int64 i = 0; i < n; i++)
        format<D>::write(d + i * format<D>::bytes, format<S>::read(s + i * format<S>::bytes, map),
            map);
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

// One dithering step of a channel narrowed to Bits bits and stored at bit Shift of the word, for
// every accumulator value it can hold: the low half of an entry is the field in place (the
// clamped value's top bits), the high half what is carried on (the accumulator less the field
// widened back). A remainder is within the widening's step, so a source byte plus it stays
// within [-Step, 255 + Step].
template <int Bits, int Shift>
struct dither_step {
    static constexpr int32 kStep = Bits == 5 ? 7 : 3;
    static constexpr std::array<int32, 256 + 2 * kStep> table = [] {
        std::array<int32, 256 + 2 * kStep> t{};
        for (int32 acc = -kStep; acc <= 255 + kStep; acc++) {
            const uint32 field = uint32(std::clamp(acc, 0, 255)) >> (8 - Bits);
            const int32 back = int32(Bits == 5 ? field * 255 / 31 : field * 255 / 63);
            t[size_t(acc + kStep)] = int32(uint32(acc - back) << 16 | field << Shift);
        }
        return t;
    }();
};

// The dithered narrowing to B_RGB16 by table, for Rows rows side by side: each row's carries
// form a chain of their own, so the rows' chains overlap in time. The writer drops alpha and the
// reader gives 255 back, so the alpha remainder never reaches a stored bit and is not kept.
template <int Rows>
void dither_rows_rgba32_to_rgb16(const uint8* const* s, uint8* const* d, int64 n)
{
    using red_step = dither_step<5, 11>;
    using green_step = dither_step<6, 5>;
    using blue_step = dither_step<5, 0>;
    // Carries start at 0 and are kept with the step added, ready to index the next table.
    int32 red[Rows], green[Rows], blue[Rows];
    for (int k = 0; k < Rows; k++)
        red[k] = red_step::kStep, green[k] = green_step::kStep, blue[k] = blue_step::kStep;
    for (int64 i = 0; i < n; i++) {
        for (int k = 0; k < Rows; k++) {
            const uint32 w = load32(s[k] + 4 * i);
            const int32 r = red_step::table[size_t(red[k] + int32((w >> 16) & 0xff))];
            const int32 g = green_step::table[size_t(green[k] + int32((w >> 8) & 0xff))];
            const int32 b = blue_step::table[size_t(blue[k] + int32(w & 0xff))];
            store16le(d[k] + 2 * i, uint16(r | g | b));
            red[k] = (r >> 16) + red_step::kStep, green[k] = (g >> 16) + green_step::kStep;
            blue[k] = (b >> 16) + blue_step::kStep;
        }
    }
}

void dither_rgba32_to_rgb16(const uint8* s, uint8* d, int64 n, const color_map*)
{
    dither_rows_rgba32_to_rgb16<1>(&s, &d, n);
}

struct converters {
    row_kernel convert = nullptr;
    row_kernel dither = nullptr;
};

converters converters_for(level l, color_space s, color_space d)
{
    converters c = pixels::with_format(
        s,
        [&]<color_space S>() {
            return pixels::with_format(
                d,
                [&]<color_space D>() {
                    return converters{convert_row<S, D>, dither_row<S, D>};
                },
                converters{});
        },
        converters{});
    if (row_kernel k = word_converter(l, s, d))
        c.convert = k;
    if (s == B_RGBA32 && d == B_RGB16)
        c.dither = dither_rgba32_to_rgb16;
    return c;
}

}  // namespace

std::optional<status_t> set_bitmap(level l, BBitmap* dst, const BBitmap* src, bool dither)
{
    if (dst->ColorSpace() == src->ColorSpace())
        return std::nullopt;  // the reference path already copies raw rows
    const converters c = converters_for(l, src->ColorSpace(), dst->ColorSpace());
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
    const bool four_rows = dither && src->ColorSpace() == B_RGBA32 && dst->ColorSpace() == B_RGB16;
    while (!ended) {
        // Four whole rows on both sides: dither them side by side.
        if (four_rows && sp + 3 * s.bpr + w * sb <= s.length
            && dp + 3 * d.bpr + w * db <= d.length) {
            const uint8* rows_in[4] = {
                s.at(sp), s.at(sp + s.bpr), s.at(sp + 2 * s.bpr), s.at(sp + 3 * s.bpr)};
            uint8* rows_out[4] = {
                d.at(dp), d.at(dp + d.bpr), d.at(dp + 2 * d.bpr), d.at(dp + 3 * d.bpr)};
            dither_rows_rgba32_to_rgb16<4>(rows_in, rows_out, w);
            sp += 4 * s.bpr;
            dp += 4 * d.bpr;
            ended = sp >= s.length || dp >= d.length;
            continue;
        }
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
