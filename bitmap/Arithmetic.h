// Division-free forms of the toolkit's divisions; tests prove each equal over its whole range.
#pragma once

#include <support/SupportDefs.h>

#include <array>

namespace BExperimental::arithmetic {

// n / 255 for n in 0..65025 (a product of two bytes, or a mix of two bytes).
inline uint32 div255(uint32 n)
{
    return (n + 1 + (n >> 8)) >> 8;
}

// (p * (255 - amount) + q * amount) / 255 for bytes (or narrower fields) p and q.
inline uint32 mix(uint32 p, uint32 q, uint32 amount)
{
    return div255(p * (255 - amount) + q * amount);
}

// v * 255 / 31 for a 5-bit field and v * 255 / 63 for a 6-bit field, rounding down.
inline uint32 widen5(uint32 v)
{
    return (v * 1053) >> 7;
}

inline uint32 widen6(uint32 v)
{
    return (v * 259 + 3) >> 6;
}

// x / d for d in 1..1020 and x = s * 255 with s in 0..d: (x * reciprocal[d]) >> 32.
inline constexpr std::array<uint64, 1021> reciprocal = [] {
    std::array<uint64, 1021> t{};
    for (uint64 d = 1; d < t.size(); d++)
        t[d] = (uint64(1) << 32) / d + 1;
    return t;
}();

inline uint32 div_by_alpha_sum(uint32 x, uint32 d)
{
    return uint32((uint64(x) * reciprocal[d]) >> 32);
}

// The same quotient in single precision: x stays below 2^24 and a quotient just under a whole
// number stays at least 1/1020 under it, far more than a float's rounding error, so truncating
// the correctly rounded float quotient gives the integer quotient.
inline uint32 div_by_alpha_sum_float(uint32 x, uint32 d)
{
    return uint32(float(x) / float(d));
}

// make_stencil's m * 255 / tolerance for m below tolerance: (m * stencil_scale(t)) >> 16.
// Tolerance 0 behaves as 1 (an exact match gives 0, anything else 255), so its scale is that of 1.
inline uint32 stencil_scale(uint32 tolerance)
{
    const uint32 t = tolerance == 0 ? 1 : tolerance;
    return (255u * 65536u + t - 1) / t;
}

}  // namespace BExperimental::arithmetic
