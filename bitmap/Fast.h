// The fast paths: each answers for the cases its table covers and returns nothing for the rest,
// which the reference path then serves. Their bytes are the reference path's bytes at every
// level (any level above the reference) they are asked to run at.
#pragma once

#include <bitmap/Experimental.h>
#include <bitmap/Levels.h>

#include <optional>

namespace BExperimental::fast {

std::optional<status_t> blend_bitmap_color(level l, BBitmap* bitmap, rgb_color color, uint8 amount);
std::optional<uint8*> make_stencil(level l, const BBitmap* bitmap, rgb_color key, uint8 tolerance);
std::optional<status_t> mix_bitmaps(level l, BBitmap* dst, const BBitmap* a, const BBitmap* b,
    uint8 amount);
std::optional<status_t> scale_bitmap(level l, BBitmap* dst, const BBitmap* src);
std::optional<status_t> copy_bitmap(level l, BBitmap* dst, const BBitmap* src, BRect source_rect,
    BPoint dest_point, drawing_mode mode, const uint8* mask);
std::optional<status_t> set_bitmap(level l, BBitmap* dst, const BBitmap* src, bool dither);

}  // namespace BExperimental::fast
