// The six public operations: at a level above the reference, the fast path when one covers the
// call; else the reference path.
#include <bitmap/Experimental.h>

#include <bitmap/Fast.h>
#include <bitmap/Levels.h>
#include <bitmap/Reference.h>

namespace BExperimental {

// The six functions share one shape. The fast path gets the first try, and a result it holds is
// final, even when that is an error status; an empty result sends the same arguments on to the
// reference path.
status_t blend_bitmap_color(BBitmap* bitmap, rgb_color color, uint8 amount)
{
    if (const level l = active_level(); l != level::reference)
        if (auto s = fast::blend_bitmap_color(l, bitmap, color, amount))
            return *s;
    return reference::blend_bitmap_color(bitmap, color, amount);
}

// The test is on the wrapper, not on the pointer inside it, so a null stencil from the fast path
// is returned as it is and not tried again.
uint8* make_stencil(const BBitmap* bitmap, rgb_color key, uint8 tolerance)
{
    if (const level l = active_level(); l != level::reference)
        if (auto s = fast::make_stencil(l, bitmap, key, tolerance))
            return *s;
    return reference::make_stencil(bitmap, key, tolerance);
}

status_t mix_bitmaps(BBitmap* dst, const BBitmap* a, const BBitmap* b, uint8 amount)
{
    if (const level l = active_level(); l != level::reference)
        if (auto s = fast::mix_bitmaps(l, dst, a, b, amount))
            return *s;
    return reference::mix_bitmaps(dst, a, b, amount);
}

// Reference scaling between colour spaces finishes in reference::set_bitmap, not in the public
// set_bitmap below, so a call that falls back stays on the reference path to its end.
status_t scale_bitmap(BBitmap* dst, const BBitmap* src)
{
    if (const level l = active_level(); l != level::reference)
        if (auto s = fast::scale_bitmap(l, dst, src))
            return *s;
    return reference::scale_bitmap(dst, src);
}

// The mask comes without a length. The reference path reads it as one byte per source pixel, in
// rows of the source's truncated width without padding.
status_t copy_bitmap(BBitmap* dst, const BBitmap* src, BRect source_rect, BPoint dest_point,
    drawing_mode mode, const uint8* mask)
{
    if (const level l = active_level(); l != level::reference)
        if (auto s = fast::copy_bitmap(l, dst, src, source_rect, dest_point, mode, mask))
            return *s;
    return reference::copy_bitmap(dst, src, source_rect, dest_point, mode, mask);
}

status_t set_bitmap(BBitmap* dst, const BBitmap* src, bool dither)
{
    if (const level l = active_level(); l != level::reference)
        if (auto s = fast::set_bitmap(l, dst, src, dither))
            return *s;
    return reference::set_bitmap(dst, src, dither);
}

}  // namespace BExperimental
