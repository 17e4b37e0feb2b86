// The system colour map: a fixed palette and its lookup tables, built once on first use.
#include <interface/GraphicsDefs.h>

namespace {

// Five-bit fields widened the way the 15-bit key's colours are meant: the top bits repeated.
uint8 widen5(uint32 v)
{
    return uint8((v << 3) | (v >> 2));
}

uint32 key15(rgb_color c)
{
    return (uint32(c.red >> 3) << 10) | (uint32(c.green >> 3) << 5) | uint32(c.blue >> 3);
}

// Palette: a 6x6x6 colour cube (0..215), a ramp of 39 greys (216..254) and, at
// B_TRANSPARENT_MAGIC_CMAP8, the transparent colour.
void build(color_map& map)
{
    map.id = 0;
    static constexpr uint8 levels[6] = {0, 51, 102, 153, 204, 255};
    int index = 0;
    for (int r = 0; r < 6; r++)
        for (int g = 0; g < 6; g++)
            for (int b = 0; b < 6; b++)
                map.color_list[index++] = {levels[r], levels[g], levels[b], 255};
    for (int k = 0; k < 39; k++) {
        const uint8 v = uint8((k + 1) * 255 / 40);
        map.color_list[index++] = {v, v, v, 255};
    }
    map.color_list[B_TRANSPARENT_MAGIC_CMAP8] = B_TRANSPARENT_COLOR;

    for (uint32 key = 0; key < 32768; key++) {
        const int r = widen5(key >> 10), g = widen5((key >> 5) & 31), b = widen5(key & 31);
        int best = 0;
        int bestDistance = 1 << 30;
        for (int i = 0; i < 256; i++) {
            if (i == B_TRANSPARENT_MAGIC_CMAP8)
                continue;
            const rgb_color c = map.color_list[i];
            const int dr = r - c.red, dg = g - c.green, db = b - c.blue;
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        map.index_map[key] = uint8(best);
    }

    for (int i = 0; i < 256; i++) {
        const rgb_color c = map.color_list[i];
        const rgb_color inverse = {
            uint8(255 - c.red), uint8(255 - c.green), uint8(255 - c.blue), 255};
        map.inversion_map[i] = i == B_TRANSPARENT_MAGIC_CMAP8 ? B_TRANSPARENT_MAGIC_CMAP8
                                                              : map.index_map[key15(inverse)];
    }
}

}  // namespace

const color_map* system_colors()
{
    // A function-local static: built once, safely, by whichever thread asks first.
    static const color_map* const map = [] {
        static color_map storage;
        build(storage);
        return &storage;
    }();
    return map;
}
