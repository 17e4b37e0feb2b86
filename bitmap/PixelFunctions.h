// The toolkit's pixel formats: inline codecs per colour space, and the table that hands them out.
#pragma once

#include <bitmap/Experimental.h>

#include <array>

namespace BExperimental {

namespace pixels {

// Field widening: v * 255 / 31 and v * 255 / 63, rounding down, as tables.
inline constexpr std::array<uint8, 32> widen5 = [] {
    // 16 becomes 4080 / 31 = 131 and 31 becomes 255. Each entry lies between 8v and 8v + 7, so
    // shifting it right by 3 gives v back and a decoded field encodes to the same bits.
    std::array<uint8, 32> t{};
    for (uint32 v = 0; v < 32; v++)
        t[v] = uint8(v * 255 / 31);
    return t;
}();
inline constexpr std::array<uint8, 64> widen6 = [] {
    // The same round trip holds for six bits with a shift by 2: 32 becomes 8160 / 63 = 129, and
    // 129 >> 2 is 32 again.
    std::array<uint8, 64> t{};
    for (uint32 v = 0; v < 64; v++)
        t[v] = uint8(v * 255 / 63);
    return t;
}();

// Index into color_map's index_map, five bits per channel with red on top; alpha takes no part.
// Red 255, green 128, blue 0 gives 31 << 10 | 16 << 5 = 32256.
inline uint32 key15(rgb_color c)
{
    return (uint32(c.red >> 3) << 10) | (uint32(c.green >> 3) << 5) | uint32(c.blue >> 3);
}

// Put together from single bytes, so the result depends neither on the host's byte order nor on p
// being aligned.
inline uint16 load16(const uint8* p, bool big)
{
    return big ? uint16(p[0] << 8 | p[1]) : uint16(p[1] << 8 | p[0]);
}

inline void store16(uint8* p, uint16 w, bool big)
{
    p[big ? 1 : 0] = uint8(w);
    p[big ? 0 : 1] = uint8(w >> 8);
}

// format<S>: bytes, read and write for one of the eleven spaces.
template <color_space S>
struct format;

template <>
struct format<B_RGB32> {
    static constexpr int32 bytes = 4;
    // The fourth byte is ignored and the pixel counts as opaque; write stores 255 there, so the
    // alpha of the colour given is lost.
    static rgb_color read(const uint8* p, const color_map*) { return {p[2], p[1], p[0], 255}; }
    static void write(uint8* p, rgb_color c, const color_map*)
    {
        p[0] = c.blue, p[1] = c.green, p[2] = c.red, p[3] = 255;
    }
};

template <>
struct format<B_RGBA32> {
    static constexpr int32 bytes = 4;
    // Same byte order as B_RGB32, but the fourth byte is a real alpha and survives a read and a
    // write.
    static rgb_color read(const uint8* p, const color_map*) { return {p[2], p[1], p[0], p[3]}; }
    static void write(uint8* p, rgb_color c, const color_map*)
    {
        p[0] = c.blue, p[1] = c.green, p[2] = c.red, p[3] = c.alpha;
    }
};

template <>
struct format<B_RGB32_BIG> {
    static constexpr int32 bytes = 4;
    // The big-endian layout is the exact reverse of B_RGB32's, with the unused byte first.
    static rgb_color read(const uint8* p, const color_map*) { return {p[1], p[2], p[3], 255}; }
    static void write(uint8* p, rgb_color c, const color_map*)
    {
        p[0] = 255, p[1] = c.red, p[2] = c.green, p[3] = c.blue;
    }
};

template <>
struct format<B_RGBA32_BIG> {
    static constexpr int32 bytes = 4;
    static rgb_color read(const uint8* p, const color_map*) { return {p[1], p[2], p[3], p[0]}; }
    static void write(uint8* p, rgb_color c, const color_map*)
    {
        p[0] = c.alpha, p[1] = c.red, p[2] = c.green, p[3] = c.blue;
    }
};

// Both byte orders share one word layout, red in the top five bits, then six of green and five of
// blue. Big reaches load16 and store16 alone.
template <bool Big>
struct rgb16 {
    static constexpr int32 bytes = 2;
    static rgb_color decode(uint16 w)
    {
        return {widen5[w >> 11], widen6[(w >> 5) & 63], widen5[w & 31], 255};
    }
    // Low bits are cut, not rounded, and alpha has no place in the word, so a transparent colour
    // comes back opaque. (200, 100, 50) packs as 25, 25, 6 = 52006 and decodes to (205, 101, 49).
    static uint16 encode(rgb_color c)
    {
        return uint16((c.red >> 3) << 11 | (c.green >> 2) << 5 | c.blue >> 3);
    }
    static rgb_color read(const uint8* p, const color_map*) { return decode(load16(p, Big)); }
    static void write(uint8* p, rgb_color c, const color_map*) { store16(p, encode(c), Big); }
};

template <>
struct format<B_RGB16> : rgb16<false> {
};
template <>
struct format<B_RGB16_BIG> : rgb16<true> {
};

// 5-5-5 words; with Alpha, bit 15 is a one-bit alpha, else a spare bit written as 1.
template <bool Big, bool Alpha>
struct rgb15 {
    static constexpr int32 bytes = 2;
    static rgb_color decode(uint16 w)
    {
        // Without Alpha the spare bit is ignored, so words with it clear still read as opaque.
        const uint8 alpha = (!Alpha || (w & 0x8000)) ? 255 : 0;
        return {widen5[(w >> 10) & 31], widen5[(w >> 5) & 31], widen5[w & 31], alpha};
    }
    static uint16 encode(rgb_color c)
    {
        // Alpha is cut at 128: with Alpha, 127 is stored as 0 and 128 as 1, which decode to 0 and
        // 255. The colour bits are kept in both cases.
        const uint16 top = (!Alpha || c.alpha >= 128) ? 0x8000 : 0;
        return uint16(top | (c.red >> 3) << 10 | (c.green >> 3) << 5 | c.blue >> 3);
    }
    static rgb_color read(const uint8* p, const color_map*) { return decode(load16(p, Big)); }
    static void write(uint8* p, rgb_color c, const color_map*) { store16(p, encode(c), Big); }
};

template <>
struct format<B_RGB15> : rgb15<false, false> {
};
template <>
struct format<B_RGBA15> : rgb15<false, true> {
};
template <>
struct format<B_RGB15_BIG> : rgb15<true, false> {
};
template <>
struct format<B_RGBA15_BIG> : rgb15<true, true> {
};

template <>
struct format<B_CMAP8> {
    static constexpr int32 bytes = 1;
    static rgb_color read(const uint8* p, const color_map* map)
    {
        // The magic index stands for transparency and is not looked up, so its palette entry is
        // never returned from here.
        return p[0] == B_TRANSPARENT_MAGIC_CMAP8 ? B_TRANSPARENT_COLOR : map->color_list[p[0]];
    }
    static void write(uint8* p, rgb_color c, const color_map* map)
    {
        // Alpha under 128 stores the magic index whatever the colour; otherwise index_map supplies
        // the palette index for the colour cut to 15 bits.
        p[0] = c.alpha >= 128 ? map->index_map[key15(c)] : B_TRANSPARENT_MAGIC_CMAP8;
    }
};

// Calls f.template operator()<S>() for the space's format, or returns `otherwise` for a space
// without pixel access: the one switch that turns a runtime code into a compile-time format.
template <typename F, typename R>
R with_format(color_space space, F&& f, R otherwise)
{
    // Every case is instantiated, so f must compile for all eleven formats, and its results must
    // convert to R, the type of `otherwise`.
    switch (space) {
        case B_RGB32:
            return f.template operator()<B_RGB32>();
        case B_RGBA32:
            return f.template operator()<B_RGBA32>();
        case B_RGB32_BIG:
            return f.template operator()<B_RGB32_BIG>();
        case B_RGBA32_BIG:
            return f.template operator()<B_RGBA32_BIG>();
        case B_RGB16:
            return f.template operator()<B_RGB16>();
        case B_RGB16_BIG:
            return f.template operator()<B_RGB16_BIG>();
        case B_RGB15:
            return f.template operator()<B_RGB15>();
        case B_RGBA15:
            return f.template operator()<B_RGBA15>();
        case B_RGB15_BIG:
            return f.template operator()<B_RGB15_BIG>();
        case B_RGBA15_BIG:
            return f.template operator()<B_RGBA15_BIG>();
        case B_CMAP8:
            return f.template operator()<B_CMAP8>();
        default:
            return otherwise;
    }
}

}  // namespace pixels

// One row of the table. The reader and writer touch bytes_per_pixel bytes from the address they
// get and check no bounds; that is the caller's work.
struct pixel_functions {
    int32 bytes_per_pixel;
    pixel_reader reader;
    pixel_writer writer;
};

// The row of the colour-space table for `space`, or null for a space without pixel access.
const pixel_functions* pixel_functions_for(color_space space);

}  // namespace BExperimental
