// BBitmap: a plain pixel buffer with bounds, a colour space and a row stride.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include <interface/GraphicsDefs.h>
#include <interface/Rect.h>
#include <support/SupportDefs.h>

enum {
    B_BITMAP_CLEAR_TO_WHITE = 0x00000001,
    B_BITMAP_ACCEPTS_VIEWS = 0x00000002,
    B_BITMAP_IS_AREA = 0x00000004,
    B_BITMAP_IS_LOCKED = 0x00000008 | B_BITMAP_IS_AREA,
    B_BITMAP_IS_CONTIGUOUS = 0x00000010 | B_BITMAP_IS_LOCKED,
    B_BITMAP_IS_OFFSCREEN = 0x00000020,
    B_BITMAP_WILL_OVERLAY = 0x00000040 | B_BITMAP_IS_OFFSCREEN,
    B_BITMAP_RESERVE_OVERLAY_CHANNEL = 0x00000080,
};

// bytesPerRow: the natural stride (each row padded to four bytes).
#define B_ANY_BYTES_PER_ROW -1

class BBitmap;

namespace BPrivate {

// Pixels a bitmap reads from an image someone else holds (a decoded file), and the reference
// that keeps them: never written through, so many bitmaps may read one image.
struct SharedPixels {
    std::shared_ptr<const void> owner;
    const uint8* bits = nullptr;
};

// A B_RGBA32 bitmap of `bounds` that reads `pixels` (rows at the natural stride) until it is
// first written: its first Bits() copies them into pixels of its own. Null if it cannot be made.
BBitmap* NewSharingBitmap(BRect bounds, SharedPixels pixels);
// The pixels `bitmap` still reads from another's image; none once it has its own.
SharedPixels SharedPixelsOf(const BBitmap& bitmap);

}  // namespace BPrivate

// Bytes one pixel of `space` takes, or 0 for spaces a bitmap cannot hold (B_GRAY1 among them).
int32 bytes_per_pixel_for(color_space space);

class BBitmap {
public:
    // Columns are bounds.IntegerWidth() + 1, rows bounds.IntegerHeight() + 1. The pixel data starts
    // cleared to zero (to white with B_BITMAP_CLEAR_TO_WHITE). bytesPerRow smaller than a row's
    // pixels fails with B_BAD_VALUE; invalid bounds or an unknown space fail likewise.
    BBitmap(BRect bounds, uint32 flags, color_space colorSpace,
        int32 bytesPerRow = B_ANY_BYTES_PER_ROW, screen_id screenID = B_MAIN_SCREEN_ID);
    BBitmap(BRect bounds, color_space colorSpace, bool acceptsViews = false,
        bool needsContiguous = false);
    // A deep copy of source's bounds, space, stride and pixels.
    BBitmap(const BBitmap* source, bool acceptsViews = false, bool needsContiguous = false);
    BBitmap(const BBitmap&) = delete;
    BBitmap& operator=(const BBitmap&) = delete;
    virtual ~BBitmap();

    status_t InitCheck() const;
    bool IsValid() const;

    // Null, 0 and 0 when InitCheck() failed; Bounds() and ColorSpace() keep what was asked for.
    // A bitmap still sharing its pixels copies them here (null if that copy cannot be made).
    void* Bits() const;
    int32 BitsLength() const;
    int32 BytesPerRow() const;
    BRect Bounds() const;
    color_space ColorSpace() const;
    uint32 Flags() const;

    // Stores `length` bytes of `data`, pixels of `colorSpace`, from byte `offset` of the pixel
    // data on. The same space is copied as raw bytes; another space is converted pixel by pixel,
    // the data read as rows of this bitmap's width at that space's natural stride.
    void SetBits(const void* data, int32 length, int32 offset, color_space colorSpace);
    // As SetBits, converting rows of this bitmap's width that lie `bpr` bytes apart in `data`
    // (B_ANY_BYTES_PER_ROW: the natural stride). B_BAD_VALUE for a space it cannot read.
    status_t ImportBits(const void* data, int32 length, int32 bpr, int32 offset,
        color_space colorSpace);

private:
    friend BBitmap* BPrivate::NewSharingBitmap(BRect, BPrivate::SharedPixels);
    friend BPrivate::SharedPixels BPrivate::SharedPixelsOf(const BBitmap&);

    BBitmap() = default;
    // The bounds, space, stride and length; false (and fInitStatus set) for what cannot be held.
    bool _SetGeometry(BRect bounds, uint32 flags, color_space space, int32 bytesPerRow);
    // The geometry and pixels of its own, cleared unless the caller writes every byte itself.
    void Allocate(BRect bounds, uint32 flags, color_space space, int32 bytesPerRow,
        bool clear = true);
    uint8* _OwnBits() const;

    BRect fBounds;
    color_space fColorSpace = B_NO_COLOR_SPACE;
    uint32 fFlags = 0;
    // Null while the pixels are shared; set once, from then on the bitmap's own.
    mutable std::atomic<uint8*> fBits = nullptr;
    // Guards the move from the shared pixels to the bitmap's own.
    mutable std::mutex fShareLock;
    mutable BPrivate::SharedPixels fShared;
    int32 fBitsLength = 0;
    int32 fBytesPerRow = 0;
    status_t fInitStatus = B_NO_INIT;
};
