// The fast paths: each answers for the cases its table covers and returns nothing for the rest,
// which the reference path then serves. Their bytes are the reference path's bytes.
#pragma once

#include <bitmap/Experimental.h>

#include <optional>

namespace BExperimental::fast {

std::optional<status_t> blend_bitmap_color(BBitmap* bitmap, rgb_color color, uint8 amount);
std::optional<uint8*> make_stencil(const BBitmap* bitmap, rgb_color key, uint8 tolerance);
std::optional<status_t> mix_bitmaps(BBitmap* dst, const BBitmap* a, const BBitmap* b, uint8 amount);
std::optional<status_t> scale_bitmap(BBitmap* dst, const BBitmap* src);
std::optional<status_t> copy_bitmap(BBitmap* dst, const BBitmap* src, BRect source_rect,
                                    BPoint dest_point, drawing_mode mode, const uint8* mask);
std::optional<status_t> set_bitmap(BBitmap* dst, const BBitmap* src, bool dither);

// Whether the fast paths serve at all: off when VOVURERU_BITMAP_REFERENCE=1 (read once).
bool enabled();

}  // namespace BExperimental::fast
