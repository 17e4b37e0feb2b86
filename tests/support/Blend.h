// A partly transparent pixel as a screen shows it laid over an opaque one, for tests that read
// the screen.
#pragma once

#include <cstdint>

// 0xAARRGGBB (straight alpha) laid over an opaque 0xRRGGBB.
inline uint32_t Over(uint32_t pixel, uint32_t below)
{
    const uint32_t a = pixel >> 24;
    uint32_t result = 0;
    for (int shift : {16, 8, 0}) {
        const uint32_t s = (pixel >> shift) & 0xFF, d = (below >> shift) & 0xFF;
        result |= ((s * a + d * (255 - a) + 127) / 255) << shift;
    }
    return result;
}
