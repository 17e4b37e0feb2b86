// SSE2 forms of the toolkit's per-channel arithmetic, four B_RGBA32 pixels at a time. Each has
// a scalar twin in the kernels that use it, which serves the row's tail and other processors.
#pragma once

#include <support/SupportDefs.h>

#if defined(__SSE2__)
#define VOVURERU_SSE2 1
#include <emmintrin.h>

namespace BExperimental::simd {

// x / 255 in 16-bit lanes, for x up to 65025: (x + 1 + (x >> 8)) >> 8.
inline __m128i div255(__m128i x)
{
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)),
        8);
}

// (p * (255 - amount) + q * amount) / 255 for 16 bytes, amount given per byte.
inline __m128i mix_bytes(__m128i p, __m128i q, __m128i amount)
{
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
    const __m128i alo = _mm_unpacklo_epi8(amount, zero), ahi = _mm_unpackhi_epi8(amount, zero);
    const __m128i lo =
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), _mm_sub_epi16(full, alo)),
            _mm_mullo_epi16(_mm_unpacklo_epi8(q, zero), alo));
    const __m128i hi =
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), _mm_sub_epi16(full, ahi)),
            _mm_mullo_epi16(_mm_unpackhi_epi8(q, zero), ahi));
    return _mm_packus_epi16(div255(lo), div255(hi));
}

// Each pixel's alpha byte copied into all four of its bytes.
inline __m128i spread_alpha(__m128i pixels)
{
    const __m128i a = _mm_srli_epi32(pixels, 24);
    const __m128i a2 = _mm_or_si128(a, _mm_slli_epi32(a, 8));
    return _mm_or_si128(a2, _mm_slli_epi32(a2, 16));
}

// Four mask bytes, each copied into the four bytes of its pixel.
inline __m128i spread_mask(const uint8* mask)
{
    uint32 m;
    __builtin_memcpy(&m, mask, 4);
    const __m128i v = _mm_cvtsi32_si128(int(m));
    const __m128i v2 = _mm_unpacklo_epi8(v, v);
    return _mm_unpacklo_epi16(v2, v2);
}

// Pixels whose alpha byte is 0 become `word`.
inline __m128i replace_clear(__m128i pixels, __m128i word)
{
    const __m128i clear = _mm_cmpeq_epi32(_mm_srli_epi32(pixels, 24), _mm_setzero_si128());
    return _mm_or_si128(_mm_andnot_si128(clear, pixels), _mm_and_si128(clear, word));
}

inline __m128i load(const uint8* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void store(uint8* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

}  // namespace BExperimental::simd
#endif
