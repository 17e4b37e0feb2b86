// Colours, colour spaces, drawing modes, patterns and the system colour map of the interface kit.
#pragma once

#include <support/SupportDefs.h>

struct rgb_color {
    uint8 red;
    uint8 green;
    uint8 blue;
    uint8 alpha;

    void set_to(uint8 r, uint8 g, uint8 b, uint8 a = 255)
    {
        red = r;
        green = g;
        blue = b;
        alpha = a;
    }
    constexpr bool operator==(const rgb_color& c) const
    {
        return red == c.red && green == c.green && blue == c.blue && alpha == c.alpha;
    }
    constexpr bool operator!=(const rgb_color& c) const { return !(*this == c); }
};

// The colour that stands for an empty pixel, and its forms in the packed pixel formats.
inline constexpr rgb_color B_TRANSPARENT_COLOR = {0x77, 0x74, 0x77, 0x00};
inline constexpr rgb_color B_TRANSPARENT_32_BIT = {0x77, 0x74, 0x77, 0x00};
inline constexpr uint8 B_TRANSPARENT_8_BIT = 0xff;
inline constexpr uint8 B_TRANSPARENT_MAGIC_CMAP8 = 0xff;
inline constexpr uint16 B_TRANSPARENT_MAGIC_RGBA15 = 0x39ce;
inline constexpr uint16 B_TRANSPARENT_MAGIC_RGBA15_BIG = 0xce39;
inline constexpr uint32 B_TRANSPARENT_MAGIC_RGBA32 = 0x00777477;
inline constexpr uint32 B_TRANSPARENT_MAGIC_RGBA32_BIG = 0x77747700;

// Eight rows of eight bits; a set bit draws the high colour, a clear one the low colour.
struct pattern {
    uint8 data[8];
};

inline constexpr pattern B_SOLID_HIGH = {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}};
inline constexpr pattern B_MIXED_COLORS = {{0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55}};
inline constexpr pattern B_SOLID_LOW = {{0, 0, 0, 0, 0, 0, 0, 0}};

enum drawing_mode {
    B_OP_COPY = 0,
    B_OP_OVER = 1,
    B_OP_ERASE = 2,
    B_OP_INVERT = 3,
    B_OP_ADD = 4,
    B_OP_SUBTRACT = 5,
    B_OP_BLEND = 6,
    B_OP_MIN = 7,
    B_OP_MAX = 8,
    B_OP_SELECT = 9,
    B_OP_ALPHA = 10,
};

enum source_alpha {
    B_PIXEL_ALPHA = 0,
    B_CONSTANT_ALPHA = 1,
};

enum alpha_function {
    B_ALPHA_OVERLAY = 0,
    B_ALPHA_COMPOSITE = 1,
};

// The classic codes: the low byte tells the depth, 0x1000 marks big-endian, 0x2000 an alpha channel.
// A fixed underlying type, so that a code read from outside is a valid value whatever it holds.
enum color_space : uint32 {
    B_NO_COLOR_SPACE = 0x0000,

    B_RGB32 = 0x0008,   // blue, green, red, spare
    B_RGBA32 = 0x2008,  // blue, green, red, alpha
    B_RGB24 = 0x0003,   // blue, green, red
    B_RGB16 = 0x0005,   // little-endian 5-6-5 word
    B_RGB15 = 0x0010,   // little-endian x-5-5-5 word
    B_RGBA15 = 0x2010,  // little-endian 1-5-5-5 word
    B_CMAP8 = 0x0004,   // index into the system colour map
    B_GRAY8 = 0x0002,   // luminance byte
    B_GRAY1 = 0x0001,   // one bit per pixel, most significant first

    B_RGB32_BIG = 0x1008,   // spare, red, green, blue
    B_RGBA32_BIG = 0x3008,  // alpha, red, green, blue
    B_RGB24_BIG = 0x1003,   // red, green, blue
    B_RGB16_BIG = 0x1005,
    B_RGB15_BIG = 0x1010,
    B_RGBA15_BIG = 0x3010,

    B_RGB32_LITTLE = B_RGB32,
    B_RGBA32_LITTLE = B_RGBA32,
    B_RGB24_LITTLE = B_RGB24,
    B_RGB16_LITTLE = B_RGB16,
    B_RGB15_LITTLE = B_RGB15,
    B_RGBA15_LITTLE = B_RGBA15,
};

// The system palette: 256 colours, the inverse of each, and the nearest index for every 15-bit
// colour key (red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3).
struct color_map {
    int32 id;
    rgb_color color_list[256];
    uint8 inversion_map[256];
    uint8 index_map[32768];
};

static_assert(sizeof(rgb_color) == 4);
static_assert(offsetof(color_map, color_list) == 4);
static_assert(offsetof(color_map, inversion_map) == 1028);
static_assert(offsetof(color_map, index_map) == 1284);

// The platform's colour map, built once on first use (thread-safe) and never freed.
const color_map* system_colors();

struct screen_id {
    int32 id;
};
inline constexpr screen_id B_MAIN_SCREEN_ID = {0};

// Mixes every channel, alpha included: (c1 * (255 - amount) + c2 * amount) / 255, rounding down.
// amount 0 gives color1, 255 gives color2.
inline rgb_color mix_color(rgb_color color1, rgb_color color2, uint8 amount)
{
    const uint32 keep = 255u - amount;
    rgb_color r;
    r.red = uint8((color1.red * keep + color2.red * amount) / 255u);
    r.green = uint8((color1.green * keep + color2.green * amount) / 255u);
    r.blue = uint8((color1.blue * keep + color2.blue * amount) / 255u);
    r.alpha = uint8((color1.alpha * keep + color2.alpha * amount) / 255u);
    return r;
}

// Blends color2 into color1 by amount like mix_color; a result without any opacity is the
// transparent colour itself, so blending never leaves a stray colour behind an empty pixel.
// Inline so that pixel loops inline it.
inline rgb_color blend_color(rgb_color color1, rgb_color color2, uint8 amount)
{
    const rgb_color r = mix_color(color1, color2, amount);
    return r.alpha == 0 ? B_TRANSPARENT_COLOR : r;
}
