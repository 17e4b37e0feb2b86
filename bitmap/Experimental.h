// The BExperimental bitmap toolkit: pixel access in eleven colour spaces and six bitmap operations.
#pragma once

#include <interface/Bitmap.h>
#include <interface/GraphicsDefs.h>
#include <interface/Point.h>
#include <interface/Rect.h>
#include <support/SupportDefs.h>

namespace BExperimental {

typedef rgb_color (*pixel_reader)(const uint8* pixel, const color_map* colormap);
typedef void (*pixel_writer)(uint8* pixel, rgb_color color, const color_map* colormap);

// One bitmap's colour space, resolved once: the size of a pixel and how to read and write one.
struct pixel_access {
    const color_map* colormap = nullptr;
    int32 bytes_per_pixel = 1;
    pixel_reader reader = nullptr;
    pixel_writer writer = nullptr;

    pixel_access() = default;
    // Fetches the system colour map, then set_to(space); test valid() for the outcome.
    explicit pixel_access(color_space space);

    // B_OK for the eleven spaces served; otherwise B_BAD_VALUE, 1 byte per pixel, no functions.
    // Never changes colormap.
    status_t set_to(color_space space);
    bool valid() const { return colormap != nullptr && reader != nullptr && writer != nullptr; }
};

// Blends every pixel with `color` by `amount` in place; with amount 0 opaque pixels stay as they
// are. B_BAD_VALUE, with nothing touched, for a space without pixel access.
status_t blend_bitmap_color(BBitmap* bitmap, rgb_color color, uint8 amount);

// A malloc'ed byte per pixel (rows of the bitmap's width, top first): 0 for `key`, rising to 255
// as the pixel's mean channel difference reaches `tolerance`. Null for a space without pixel
// access or when memory runs out. The caller frees it.
uint8* make_stencil(const BBitmap* bitmap, rgb_color key, uint8 tolerance);

// dst = a mixed with b, b weighted by amount (0: a, 255: b), on the packed data. B_BAD_VALUE,
// with nothing written, unless all three share length and a space the mix handles.
status_t mix_bitmaps(BBitmap* dst, const BBitmap* a, const BBitmap* b, uint8 amount);

// Fills dst with src scaled to dst's size: boxes averaged by alpha when shrinking, pixels repeated
// when enlarging. B_BAD_VALUE when src's space has no pixel access or src holds no pixel.
status_t scale_bitmap(BBitmap* dst, const BBitmap* src);

// Copies source_rect of src to dest_point of dst, clipped to dst, by mode (copy, over, or blend
// for every other mode), weighted by an optional mask of one byte per source pixel.
status_t copy_bitmap(BBitmap* dst, const BBitmap* src, BRect source_rect, BPoint dest_point,
    drawing_mode mode = B_OP_COPY, const uint8* mask = nullptr);

// Replaces dst's pixels by src's, converting (with error diffusion along rows when dither is set)
// when their spaces differ. B_ERROR when the spaces agree and dst has fewer rows than src.
status_t set_bitmap(BBitmap* dst, const BBitmap* src, bool dither = false);

}  // namespace BExperimental
