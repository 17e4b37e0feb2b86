// BBitmap: allocation, the accessors and the platform's own colour-space conversion.
#include <interface/Bitmap.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Keeps pixels in one block of rows and converts between colour spaces by decoding each pixel to
// an rgb_color and encoding it again. _SetGeometry checks size and stride before a bitmap gets
// pixels, and later code relies on those checks. A bitmap either has its own buffer or reads a
// shared image until Bits() is first called, when _OwnBits copies the image under fShareLock.
// fBits goes from null to a buffer once and never back, which lets readers test it without the
// lock. Lengths are stored as int32, hence this limit.
constexpr int64 kMaxBitsLength = std::numeric_limits<int32>::max();

// Scales so that the largest field becomes exactly 255: a five-bit 31 gives 255, where a plain
// shift would give 248, and 16 gives 131.
uint8 widen(uint32 field, uint32 maximum)
{
    return uint8(field * 255 / maximum);
}

// Put together from bytes, so neither the host's byte order nor the alignment of `p` matters.
uint16 load16(const uint8* p, bool big)
{
    return big ? uint16(p[0] << 8 | p[1]) : uint16(p[1] << 8 | p[0]);
}

void store16(uint8* p, uint16 w, bool big)
{
    p[big ? 1 : 0] = uint8(w);
    p[big ? 0 : 1] = uint8(w >> 8);
}

bool is_big(color_space space)
{
    return (space & 0x1000) != 0;
}

// One pixel of any space a bitmap holds, as a colour.
rgb_color read_pixel(const uint8* p, color_space space, const color_map* map)
{
    // The cases here, in write_pixel and in bytes_per_pixel_for must stay in step: callers take a
    // nonzero pixel size as proof that a space can be read and written.
    switch (space) {
        case B_RGB32:
            return {p[2], p[1], p[0], 255};
        case B_RGBA32:
            return {p[2], p[1], p[0], p[3]};
        case B_RGB32_BIG:
            return {p[1], p[2], p[3], 255};
        case B_RGBA32_BIG:
            return {p[1], p[2], p[3], p[0]};
        case B_RGB24:
            return {p[2], p[1], p[0], 255};
        case B_RGB24_BIG:
            return {p[0], p[1], p[2], 255};
        case B_RGB16:
        case B_RGB16_BIG: {
            const uint16 w = load16(p, is_big(space));
            return {widen(w >> 11, 31), widen((w >> 5) & 63, 63), widen(w & 31, 31), 255};
        }
        case B_RGB15:
        case B_RGB15_BIG:
        case B_RGBA15:
        case B_RGBA15_BIG: {
            const uint16 w = load16(p, is_big(space));
            // Without an alpha bit in the space, the pixel is opaque whatever its top bit holds.
            const bool alphaBit = (space & 0x2000) == 0 || (w & 0x8000) != 0;
            return {widen((w >> 10) & 31, 31), widen((w >> 5) & 31, 31), widen(w & 31, 31),
                uint8(alphaBit ? 255 : 0)};
        }
        case B_CMAP8:
            return map->color_list[p[0]];
        case B_GRAY8:
            return {p[0], p[0], p[0], 255};
        default:
            return B_TRANSPARENT_COLOR;
    }
}

void write_pixel(uint8* p, rgb_color c, color_space space, const color_map* map)
{
    switch (space) {
        case B_RGB32:
        case B_RGBA32:
            // B_RGB32 has no alpha, so its fourth byte is set to 255 rather than taken from the
            // colour.
            p[0] = c.blue, p[1] = c.green, p[2] = c.red, p[3] = space == B_RGB32 ? 255 : c.alpha;
            break;
        case B_RGB32_BIG:
        case B_RGBA32_BIG:
            p[0] = space == B_RGB32_BIG ? 255 : c.alpha, p[1] = c.red, p[2] = c.green,
            p[3] = c.blue;
            break;
        case B_RGB24:
            p[0] = c.blue, p[1] = c.green, p[2] = c.red;
            break;
        case B_RGB24_BIG:
            p[0] = c.red, p[1] = c.green, p[2] = c.blue;
            break;
        case B_RGB16:
        case B_RGB16_BIG:
            // Low bits are dropped: red 200, green 100, blue 50 become 25, 25 and 6, stored as
            // 0xCB26. Reading that back gives red 205, so a round trip is not exact.
            store16(p, uint16((c.red >> 3) << 11 | (c.green >> 2) << 5 | c.blue >> 3),
                is_big(space));
            break;
        case B_RGB15:
        case B_RGB15_BIG:
        case B_RGBA15:
        case B_RGBA15_BIG: {
            // One bit must stand for alpha: 128 and above counts as opaque.
            const bool alphaBit = (space & 0x2000) == 0 || c.alpha >= 128;
            store16(p,
                uint16((alphaBit ? 0x8000 : 0) | (c.red >> 3) << 10 | (c.green >> 3) << 5
                    | c.blue >> 3),
                is_big(space));
            break;
        }
        case B_CMAP8:
            // The palette has no partial alpha, so below 128 the transparent index is stored.
            // Other colours are looked up by five bits per channel; white has index 0x7fff.
            p[0] = c.alpha < 128
                ? B_TRANSPARENT_MAGIC_CMAP8
                : map->index_map[(c.red >> 3) << 10 | (c.green >> 3) << 5 | c.blue >> 3];
            break;
        case B_GRAY8:
            // The weights add up to 256 and the 128 rounds, so white stays 255 and pure red
            // becomes 77. Alpha is dropped.
            p[0] = uint8((c.red * 77 + c.green * 150 + c.blue * 29 + 128) >> 8);
            break;
        default:
            break;
    }
}

int64 natural_bytes_per_row(int64 columns, int32 pixelSize)
{
    // Rounds up to a multiple of four: five 3-byte pixels take 15 bytes, and the row takes 16.
    return (columns * pixelSize + 3) & ~int64(3);
}

// Columns or rows of a span, as a bitmap counts them: the span rounded up, plus one; 0 when the
// span is negative, not a number or too large for a bitmap.
int64 pixel_count(float span)
{
    // Written as a negation because every comparison with NaN is false, so NaN is turned away too.
    if (!(span >= 0) || span > float(kMaxBitsLength))
        return 0;
    // A span of 9 gives 10 pixels and 9.2 gives 11. The result can pass the int32 range, so
    // callers must check it before narrowing.
    return int64(std::ceil(span)) + 1;
}

}  // namespace

int32 bytes_per_pixel_for(color_space space)
{
    switch (space) {
        case B_RGB32:
        case B_RGBA32:
        case B_RGB32_BIG:
        case B_RGBA32_BIG:
            return 4;
        case B_RGB24:
        case B_RGB24_BIG:
            return 3;
        case B_RGB16:
        case B_RGB16_BIG:
        case B_RGB15:
        case B_RGB15_BIG:
        case B_RGBA15:
        case B_RGBA15_BIG:
            return 2;
        case B_CMAP8:
        case B_GRAY8:
            return 1;
        default:
            return 0;
    }
}

BBitmap::BBitmap(BRect bounds, uint32 flags, color_space colorSpace, int32 bytesPerRow, screen_id)
{
    Allocate(bounds, flags, colorSpace, bytesPerRow);
}

BBitmap::BBitmap(BRect bounds, color_space colorSpace, bool acceptsViews, bool needsContiguous)
{
    Allocate(bounds,
        (acceptsViews ? uint32(B_BITMAP_ACCEPTS_VIEWS) : 0)
            | (needsContiguous ? uint32(B_BITMAP_IS_CONTIGUOUS) : 0),
        colorSpace, B_ANY_BYTES_PER_ROW);
}

BBitmap::BBitmap(const BBitmap* source, bool acceptsViews, bool needsContiguous)
{
    if (source == nullptr || source->InitCheck() != B_OK) {
        fInitStatus = B_BAD_VALUE;
        return;
    }
    const uint32 flags = (acceptsViews ? uint32(B_BITMAP_ACCEPTS_VIEWS) : 0)
        | (needsContiguous ? uint32(B_BITMAP_IS_CONTIGUOUS) : 0);
    // Asked before source->Bits(), which would make the source copy its shared pixels as well.
    BPrivate::SharedPixels shared = BPrivate::SharedPixelsOf(*source);
    if (shared.bits != nullptr) {
        // A copy of a bitmap that reads another's image reads it too.
        if (_SetGeometry(source->fBounds, flags, source->fColorSpace, source->fBytesPerRow)) {
            fShared = std::move(shared);
            fInitStatus = B_OK;
        }
        return;
    }
    // Not cleared, since the copy below overwrites the whole buffer, padding included.
    Allocate(source->fBounds, flags, source->fColorSpace, source->fBytesPerRow, false);
    if (fInitStatus == B_OK)
        std::memcpy(fBits.load(std::memory_order_relaxed), source->Bits(), size_t(fBitsLength));
}

BBitmap::~BBitmap()
{
    // Null for a bitmap that still shares; the image itself is released through fShared.
    std::free(fBits.load(std::memory_order_relaxed));
}

bool BBitmap::_SetGeometry(BRect bounds, uint32 flags, color_space space, int32 bytesPerRow)
{
    fBounds = bounds;
    fColorSpace = space;
    fFlags = flags;
    const int32 pixelSize = bytes_per_pixel_for(space);
    const int64 columns = pixel_count(bounds.right - bounds.left);
    const int64 rows = pixel_count(bounds.bottom - bounds.top);
    // Keeps a row's bytes within int32: at four bytes a pixel, at most 536870911 columns.
    if (pixelSize == 0 || columns == 0 || rows == 0 || columns > kMaxBitsLength / pixelSize) {
        fInitStatus = B_BAD_VALUE;
        return false;
    }
    const int64 stride = bytesPerRow == B_ANY_BYTES_PER_ROW
        ? natural_bytes_per_row(columns, pixelSize)
        : bytesPerRow;
    // Also refuses a stride of zero and negative ones other than B_ANY_BYTES_PER_ROW.
    if (stride < columns * pixelSize) {
        fInitStatus = B_BAD_VALUE;
        return false;
    }
    // A valid shape that is too big counts as lack of memory: 40000 by 40000 pixels at four bytes
    // need a stride of 160000, but only 53687 would fit.
    if (stride > kMaxBitsLength / rows) {
        fInitStatus = B_NO_MEMORY;
        return false;
    }
    fBitsLength = int32(stride * rows);
    fBytesPerRow = int32(stride);
    return true;
}

void BBitmap::Allocate(BRect bounds, uint32 flags, color_space space, int32 bytesPerRow, bool clear)
{
    if (!_SetGeometry(bounds, flags, space, bytesPerRow))
        return;
    auto* bits = static_cast<uint8*>(std::malloc(size_t(fBitsLength)));
    if (bits == nullptr) {
        // _SetGeometry has already stored these, and a failed bitmap must report 0 for both.
        fBitsLength = 0;
        fBytesPerRow = 0;
        fInitStatus = B_NO_MEMORY;
        return;
    }
    if (clear) {
        int fill = 0;
        if (flags & B_BITMAP_CLEAR_TO_WHITE)
            fill = space == B_CMAP8 ? system_colors()->index_map[0x7fff] : 0xff;
        std::memset(bits, fill, size_t(fBitsLength));
    }
    fBits.store(bits, std::memory_order_relaxed);
    fInitStatus = B_OK;
}

uint8* BBitmap::_OwnBits() const
{
    std::lock_guard<std::mutex> hold(fShareLock);
    // Read again under the lock, as another thread may have made the copy while this one waited.
    uint8* bits = fBits.load(std::memory_order_relaxed);
    if (bits != nullptr || fShared.bits == nullptr)
        return bits;
    bits = static_cast<uint8*>(std::malloc(size_t(fBitsLength)));
    if (bits == nullptr)
        return nullptr;  // still shared: a later call may find the memory
    std::memcpy(bits, fShared.bits, size_t(fBitsLength));
    // The release pairs with the acquire in Bits(): a thread that sees the pointer also sees the
    // copied pixels.
    fBits.store(bits, std::memory_order_release);
    // Only after the copy, since this may drop the last reference to the image.
    fShared = BPrivate::SharedPixels();
    return bits;
}

status_t BBitmap::InitCheck() const
{
    return fInitStatus;
}

bool BBitmap::IsValid() const
{
    return fInitStatus == B_OK;
}

// Callers may write through the result, so even one that only reads ends the sharing. The first
// call can therefore allocate and fail.
void* BBitmap::Bits() const
{
    if (fInitStatus != B_OK)
        return nullptr;
    uint8* bits = fBits.load(std::memory_order_acquire);
    return bits != nullptr ? bits : _OwnBits();
}

int32 BBitmap::BitsLength() const
{
    return fBitsLength;
}

int32 BBitmap::BytesPerRow() const
{
    return fBytesPerRow;
}

BRect BBitmap::Bounds() const
{
    return fBounds;
}

color_space BBitmap::ColorSpace() const
{
    return fColorSpace;
}

uint32 BBitmap::Flags() const
{
    return fFlags;
}

void BBitmap::SetBits(const void* data, int32 length, int32 offset, color_space colorSpace)
{
    if (fInitStatus != B_OK || data == nullptr || length <= 0 || offset < 0
        || offset >= fBitsLength)
        return;
    if (colorSpace == fColorSpace) {
        // Cut at the end of the buffer: 100 bytes at offset 1000 of 1050 store 50.
        if (auto* bits = static_cast<uint8*>(Bits()))
            std::memcpy(bits + offset, data, size_t(std::min(length, fBitsLength - offset)));
        return;
    }
    ImportBits(data, length, B_ANY_BYTES_PER_ROW, offset, colorSpace);
}

status_t BBitmap::ImportBits(const void* data, int32 length, int32 bpr, int32 offset,
    color_space colorSpace)
{
    if (fInitStatus != B_OK)
        return B_NO_INIT;
    const int32 srcPixel = bytes_per_pixel_for(colorSpace);
    const int32 dstPixel = bytes_per_pixel_for(fColorSpace);
    const int64 columns = pixel_count(fBounds.right - fBounds.left);
    const int64 srcStride = bpr == B_ANY_BYTES_PER_ROW ? natural_bytes_per_row(columns, srcPixel)
                                                       : bpr;
    // Checked before Bits(), so a refused call leaves shared pixels shared.
    if (data == nullptr || srcPixel == 0 || length < 0 || offset < 0
        || srcStride < columns * srcPixel)
        return B_BAD_VALUE;
    auto* bits = static_cast<uint8*>(Bits());
    if (bits == nullptr)
        return B_NO_MEMORY;

    const color_map* map = system_colors();
    const uint8* src = static_cast<const uint8*>(data);
    // Destination pixels are filled in raster order from the one that holds byte `offset`.
    int64 row = offset / fBytesPerRow;
    // An offset inside a pixel counts as that pixel's start: with 4-byte pixels and a stride of
    // 40, offsets 84 and 85 both mean row 2, column 1.
    int64 column = (offset % fBytesPerRow) / dstPixel;
    const int64 rows = fBitsLength / fBytesPerRow;
    for (int64 k = 0; row < rows; k++) {
        // `k` counts pixels from the start of the data, so source rows break at their own width
        // even when the destination starts in mid-row. With 10 columns, k = 12 is the third pixel
        // of the second source row.
        const int64 at = (k / columns) * srcStride + (k % columns) * srcPixel;
        // Ends before a partial pixel; data that runs out early still gives B_OK.
        if (at + srcPixel > length)
            break;
        uint8* dst = bits + row * fBytesPerRow + column * dstPixel;
        write_pixel(dst, read_pixel(src + at, colorSpace, map), fColorSpace, map);
        // Moves to the next row's start, leaving the destination's padding untouched.
        if (++column >= columns) {
            column = 0;
            row++;
        }
    }
    return B_OK;
}

namespace BPrivate {

BBitmap* NewSharingBitmap(BRect bounds, SharedPixels pixels)
{
    if (pixels.bits == nullptr)
        return nullptr;
    // Starts as B_NO_INIT and turns B_OK only once geometry and pixels are both in place.
    auto* bitmap = new BBitmap;
    if (!bitmap->_SetGeometry(bounds, 0, B_RGBA32, B_ANY_BYTES_PER_ROW)) {
        delete bitmap;
        return nullptr;
    }
    bitmap->fShared = std::move(pixels);
    bitmap->fInitStatus = B_OK;
    return bitmap;
}

SharedPixels SharedPixelsOf(const BBitmap& bitmap)
{
    if (bitmap.fInitStatus != B_OK || bitmap.fBits.load(std::memory_order_acquire) != nullptr)
        return SharedPixels();
    // _OwnBits may finish between the test above and this lock; fShared is then empty, which
    // correctly says that nothing is shared. The returned copy holds its own reference, so the
    // pixels outlast the bitmap.
    std::lock_guard<std::mutex> hold(bitmap.fShareLock);
    return bitmap.fShared;
}

}  // namespace BPrivate
