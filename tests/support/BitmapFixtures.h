// Small helpers for the toolkit's tests: bitmaps built from literal bytes or random content.
#pragma once

#include <bitmap/Experimental.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace fixtures {

// Builds bitmaps and gets at their pixels in two ways: as raw bytes (put, get) and as colours
// converted by the toolkit's pixel access for the bitmap's colour space (read, write). Each of
// these four finds a pixel at row times BytesPerRow plus column times pixel size, so rows with
// padding work too. None of them checks that the coordinates lie inside the bitmap.
inline std::unique_ptr<BBitmap> make(int32 width, int32 height, color_space space,
    int32 bpr = B_ANY_BYTES_PER_ROW)
{
    // BRect edges are inclusive: a width of 4 gives columns 0 to 3.
    return std::make_unique<BBitmap>(BRect(0, 0, width - 1, height - 1), 0, space, bpr);
}

inline uint8* bytes(BBitmap& b)
{
    return static_cast<uint8*>(b.Bits());
}

inline std::vector<uint8> contents(const BBitmap& b)
{
    const uint8* p = static_cast<const uint8*>(b.Bits());
    // Copies the whole buffer, so any padding at the row ends takes part in a comparison.
    return std::vector<uint8>(p, p + b.BitsLength());
}

inline void fill(BBitmap& b, std::mt19937& rng)
{
    // One draw of the generator per byte, padding included, so the same seed and size give the
    // same content.
    for (int32 i = 0; i < b.BitsLength(); i++)
        bytes(b)[i] = uint8(rng());
}

// Writes one pixel's raw bytes at column x of row y.
inline void put(BBitmap& b, int32 x, int32 y, std::initializer_list<uint8> pixel)
{
    // The list's length serves as the pixel size: three bytes at x = 2 land at offset 6 of the
    // row, so give the full pixel of the space.
    std::memcpy(bytes(b) + y * b.BytesPerRow() + x * int32(pixel.size()), pixel.begin(),
        pixel.size());
}

inline std::vector<uint8> get(const BBitmap& b, int32 x, int32 y, int32 size)
{
    const uint8* p = static_cast<const uint8*>(b.Bits()) + y * b.BytesPerRow() + x * size;
    return std::vector<uint8>(p, p + size);
}

inline rgb_color read(const BBitmap& b, int32 x, int32 y)
{
    const BExperimental::pixel_access pa(b.ColorSpace());
    return pa.reader(static_cast<const uint8*>(b.Bits()) + y * b.BytesPerRow()
            + x * pa.bytes_per_pixel,
        pa.colormap);
}

inline void write(BBitmap& b, int32 x, int32 y, rgb_color c)
{
    const BExperimental::pixel_access pa(b.ColorSpace());
    pa.writer(bytes(b) + y * b.BytesPerRow() + x * pa.bytes_per_pixel, c, pa.colormap);
}

// The eleven spaces with pixel access, and the three the platform alone converts.
inline constexpr color_space kAccessSpaces[] = {B_RGB32, B_RGBA32, B_RGB32_BIG, B_RGBA32_BIG,
    B_RGB16, B_RGB16_BIG, B_RGB15, B_RGBA15, B_RGB15_BIG, B_RGBA15_BIG, B_CMAP8};
inline constexpr color_space kPlatformOnlySpaces[] = {B_GRAY8, B_RGB24, B_RGB24_BIG};

}  // namespace fixtures

inline std::ostream& operator<<(std::ostream& os, const rgb_color& c)
{
    return os << "(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ", "
              << int(c.alpha) << ")";
}
