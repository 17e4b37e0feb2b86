// copy_bitmap's rounding and clipping, shared by every path so they all copy the same area.
#include <bitmap/Clip.h>

#include <cmath>

namespace BExperimental {

namespace {

// floor(c + 0.5) in double precision, as a whole number; NaN is 0, and values are held within
// a range where the clipping arithmetic cannot overflow.
int64 rounded(float c)
{
    const double r = std::floor(double(c) + 0.5);
    constexpr double kLimit = 1099511627776.0;  // 2^40
    if (std::isnan(r))
        return 0;
    return int64(std::fmax(-kLimit, std::fmin(kLimit, r)));
}

}  // namespace

copy_area clip_copy(BRect source_rect, BPoint dest_point, int64 dst_last_column, int64 dst_last_row)
{
    copy_area a = {rounded(source_rect.left), rounded(source_rect.top), rounded(source_rect.right),
        rounded(source_rect.bottom), rounded(dest_point.x), rounded(dest_point.y)};
    if (a.x < 0) {
        a.left -= a.x;
        a.x = 0;
    }
    if (a.y < 0) {
        a.top -= a.y;
        a.y = 0;
    }
    if (a.left < 0) {
        a.x -= a.left;
        a.left = 0;
    }
    if (a.top < 0) {
        a.y -= a.top;
        a.top = 0;
    }
    if (a.x + (a.right - a.left) > dst_last_column)
        a.right = dst_last_column - a.x + a.left;
    if (a.y + (a.bottom - a.top) > dst_last_row)
        a.bottom = dst_last_row - a.y + a.top;
    return a;
}

}  // namespace BExperimental
