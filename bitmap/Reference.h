// The reference path: each operation as a plain walk through pixel_access, one call per pixel.
// The fast paths must produce exactly its bytes; tests compare the two.
#pragma once

#include <bitmap/Experimental.h>

namespace BExperimental::reference {

status_t blend_bitmap_color(BBitmap* bitmap, rgb_color color, uint8 amount);
uint8* make_stencil(const BBitmap* bitmap, rgb_color key, uint8 tolerance);
status_t mix_bitmaps(BBitmap* dst, const BBitmap* a, const BBitmap* b, uint8 amount);
status_t scale_bitmap(BBitmap* dst, const BBitmap* src);
status_t copy_bitmap(BBitmap* dst, const BBitmap* src, BRect source_rect, BPoint dest_point,
    drawing_mode mode, const uint8* mask);
status_t set_bitmap(BBitmap* dst, const BBitmap* src, bool dither);

}  // namespace BExperimental::reference
