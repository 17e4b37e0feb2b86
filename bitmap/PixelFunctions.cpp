// The 22 pixel functions, private to the toolkit, and the colour-space table that hands them out.
#include <bitmap/PixelFunctions.h>

namespace BExperimental {

namespace {

using pixels::format;

// Both functions forward to format<space>, which keeps the byte layout in one place: code
// templated on the format and code calling through the table get the same pixels. The colour map
// is passed on for every space, though B_CMAP8 alone uses it.
#define PIXEL_PAIR(name, space)                                                                    \
    rgb_color read_##name(const uint8* p, const color_map* m)                                      \
    {                                                                                              \
        return format<space>::read(p, m);                                                          \
    }                                                                                              \
    void write_##name(uint8* p, rgb_color c, const color_map* m)                                   \
    {                                                                                              \
        format<space>::write(p, c, m);                                                             \
    }

// The first argument becomes the suffix that the table rows below refer to, the second picks the
// codec. A mismatched pair would still compile and would swap formats silently.
PIXEL_PAIR(rgb32, B_RGB32)
PIXEL_PAIR(rgba32, B_RGBA32)
PIXEL_PAIR(rgb32_big, B_RGB32_BIG)
PIXEL_PAIR(rgba32_big, B_RGBA32_BIG)
PIXEL_PAIR(rgb16, B_RGB16)
PIXEL_PAIR(rgb16_big, B_RGB16_BIG)
PIXEL_PAIR(rgb15, B_RGB15)
PIXEL_PAIR(rgba15, B_RGBA15)
PIXEL_PAIR(rgb15_big, B_RGB15_BIG)
PIXEL_PAIR(rgba15_big, B_RGBA15_BIG)
PIXEL_PAIR(cmap8, B_CMAP8)

#undef PIXEL_PAIR

constexpr pixel_functions kRGB32 = {4, read_rgb32, write_rgb32};
constexpr pixel_functions kRGBA32 = {4, read_rgba32, write_rgba32};
constexpr pixel_functions kRGB32Big = {4, read_rgb32_big, write_rgb32_big};
constexpr pixel_functions kRGBA32Big = {4, read_rgba32_big, write_rgba32_big};
// The leading number repeats format<>::bytes as a literal and must agree with it. Callers step by
// this value while the codec touches two bytes, so a smaller one would make neighbouring pixels
// overlap.
constexpr pixel_functions kRGB16 = {2, read_rgb16, write_rgb16};
constexpr pixel_functions kRGB16Big = {2, read_rgb16_big, write_rgb16_big};
constexpr pixel_functions kRGB15 = {2, read_rgb15, write_rgb15};
constexpr pixel_functions kRGBA15 = {2, read_rgba15, write_rgba15};
constexpr pixel_functions kRGB15Big = {2, read_rgb15_big, write_rgb15_big};
constexpr pixel_functions kRGBA15Big = {2, read_rgba15_big, write_rgba15_big};
constexpr pixel_functions kCMAP8 = {1, read_cmap8, write_cmap8};

}  // namespace

// The result points to a constant with static storage, so it stays valid for the whole run and is
// not the caller's to free.
const pixel_functions* pixel_functions_for(color_space space)
{
    switch (space) {
        case B_RGB32:
            return &kRGB32;
        case B_RGBA32:
            return &kRGBA32;
        case B_RGB32_BIG:
            return &kRGB32Big;
        case B_RGBA32_BIG:
            return &kRGBA32Big;
        case B_RGB16:
            return &kRGB16;
        case B_RGB16_BIG:
            return &kRGB16Big;
        case B_RGB15:
            return &kRGB15;
        case B_RGBA15:
            return &kRGBA15;
        case B_RGB15_BIG:
            return &kRGB15Big;
        case B_RGBA15_BIG:
            return &kRGBA15Big;
        case B_CMAP8:
            return &kCMAP8;
        // B_GRAY8 and the 24-bit spaces end here, although raw_bytes_per_pixel and mix_method_for
        // accept them: they can be copied by rows and mixed bytewise, but not read as colours.
        default:
            return nullptr;
    }
}

}  // namespace BExperimental
