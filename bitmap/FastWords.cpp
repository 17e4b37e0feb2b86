// Word-wise converters between the 32-bit spaces and the 16- and 15-bit ones, and byte-order
// swaps: each pixel is one load, a few shifts and masks, one store. Little-endian host words.
// A table of them per level.
#include <bitmap/FastKernels.h>

#include <bitmap/Arithmetic.h>
#include <bitmap/FastAvx2.h>
#include <bitmap/Simd.h>

namespace BExperimental::fast {

namespace {

using arithmetic::widen5;
using arithmetic::widen6;

// A 32-bit little-endian word of B_RGBA32 (0xAARRGGBB) narrowed to a 5-6-5 word.
inline uint16 to565(uint32 w)
{
    return uint16(((w >> 8) & 0xf800) | ((w >> 5) & 0x07e0) | ((w >> 3) & 0x001f));
}

// To a 5-5-5 word; the top bit is `alpha_bit`.
inline uint16 to555(uint32 w, uint32 alpha_bit)
{
    return uint16(alpha_bit | ((w >> 9) & 0x7c00) | ((w >> 6) & 0x03e0) | ((w >> 3) & 0x001f));
}

inline uint32 from565(uint32 v)
{
    return 0xff000000u | widen5(v >> 11) << 16 | widen6((v >> 5) & 63) << 8 | widen5(v & 31);
}

inline uint32 from555(uint32 v, uint32 alpha)
{
    return alpha | widen5((v >> 10) & 31) << 16 | widen5((v >> 5) & 31) << 8 | widen5(v & 31);
}

template <level L>
void rgba32_to_rgb16(const uint8* s, uint8* d, int64 n, const color_map*)
{
    for (int64 i = L == level::avx2 ? avx2::narrow_rgba32(s, d, n, false, false) : 0; i < n; i++)
        store16le(d + 2 * i, to565(load32(s + 4 * i)));
}

template <level L>
void rgba32_to_rgb15(const uint8* s, uint8* d, int64 n, const color_map*)
{
    for (int64 i = L == level::avx2 ? avx2::narrow_rgba32(s, d, n, true, false) : 0; i < n; i++)
        store16le(d + 2 * i, to555(load32(s + 4 * i), 0x8000));
}

template <level L>
void rgba32_to_rgba15(const uint8* s, uint8* d, int64 n, const color_map*)
{
    for (int64 i = L == level::avx2 ? avx2::narrow_rgba32(s, d, n, true, true) : 0; i < n; i++) {
        const uint32 w = load32(s + 4 * i);
        store16le(d + 2 * i, to555(w, (w >> 16) & 0x8000));
    }
}

#ifdef VOVURERU_SSE2
// Eight 16-bit words widened to B_RGBA32 in 16-bit lanes: (v * 1053) >> 7 for 5-bit fields,
// (v * 259 + 3) >> 6 for 6-bit ones. Green6 selects the 5-6-5 layout, else 5-5-5 with `alpha`
// lanes of 0xff00 (opaque) or 0 per word.
template <bool Green6>
inline void widen_words(const uint8* s, uint8* d, __m128i alpha)
{
    const __m128i w = simd::load(s), five = _mm_set1_epi16(31);
    const __m128i w5 = _mm_set1_epi16(1053);
    auto widen5v = [&](__m128i v) { return _mm_srli_epi16(_mm_mullo_epi16(v, w5), 7); };
    __m128i red, green;
    const __m128i blue = widen5v(_mm_and_si128(w, five));
    if (Green6) {
        red = widen5v(_mm_srli_epi16(w, 11));
        const __m128i g = _mm_and_si128(_mm_srli_epi16(w, 5), _mm_set1_epi16(63));
        green = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(g, _mm_set1_epi16(259)),
                                   _mm_set1_epi16(3)),
            6);
    } else {
        red = widen5v(_mm_and_si128(_mm_srli_epi16(w, 10), five));
        green = widen5v(_mm_and_si128(_mm_srli_epi16(w, 5), five));
    }
    const __m128i bg = _mm_or_si128(blue, _mm_slli_epi16(green, 8));
    const __m128i ra = _mm_or_si128(red, alpha);
    simd::store(d, _mm_unpacklo_epi16(bg, ra));
    simd::store(d + 16, _mm_unpackhi_epi16(bg, ra));
}
#endif

template <level L>
void rgb16_to_rgba32(const uint8* s, uint8* d, int64 n, const color_map*)
{
    int64 i = L == level::avx2 ? avx2::widen_words(s, d, n, true, false) : 0;
#ifdef VOVURERU_SSE2
    if constexpr (L >= level::sse2)
        for (; i + 8 <= n; i += 8)
            widen_words<true>(s + 2 * i, d + 4 * i, _mm_set1_epi16(short(0xff00)));
#endif
    for (; i < n; i++)
        store32(d + 4 * i, from565(load16le(s + 2 * i)));
}

template <level L>
void rgb15_to_rgba32(const uint8* s, uint8* d, int64 n, const color_map*)
{
    int64 i = L == level::avx2 ? avx2::widen_words(s, d, n, false, false) : 0;
#ifdef VOVURERU_SSE2
    if constexpr (L >= level::sse2)
        for (; i + 8 <= n; i += 8)
            widen_words<false>(s + 2 * i, d + 4 * i, _mm_set1_epi16(short(0xff00)));
#endif
    for (; i < n; i++)
        store32(d + 4 * i, from555(load16le(s + 2 * i), 0xff000000u));
}

template <level L>
void rgba15_to_rgba32(const uint8* s, uint8* d, int64 n, const color_map*)
{
    int64 i = L == level::avx2 ? avx2::widen_words(s, d, n, false, true) : 0;
#ifdef VOVURERU_SSE2
    if constexpr (L >= level::sse2) {
        for (; i + 8 <= n; i += 8) {
            const __m128i alpha = _mm_and_si128(_mm_srai_epi16(simd::load(s + 2 * i), 15),
                _mm_set1_epi16(short(0xff00)));
            widen_words<false>(s + 2 * i, d + 4 * i, alpha);
        }
    }
#endif
    for (; i < n; i++) {
        const uint32 v = load16le(s + 2 * i);
        store32(d + 4 * i, from555(v, (v & 0x8000) ? 0xff000000u : 0));
    }
}

// The palette spaces: a 15-bit key per word, or the colour-map entry per index.
void rgba32_to_cmap8(const uint8* s, uint8* d, int64 n, const color_map* map)
{
    for (int64 i = 0; i < n; i++) {
        const uint32 w = load32(s + 4 * i);
        const uint32 key = ((w >> 9) & 0x7c00) | ((w >> 6) & 0x03e0) | ((w >> 3) & 0x001f);
        // Without a branch: the alpha bit is random in photographs' edges and masks alike.
        const uint32 opaque = 0u - (w >> 31);
        d[i] = uint8((map->index_map[key] & opaque) | (B_TRANSPARENT_MAGIC_CMAP8 & ~opaque));
    }
}

void rgb32_to_cmap8(const uint8* s, uint8* d, int64 n, const color_map* map)
{
    for (int64 i = 0; i < n; i++) {
        const uint32 w = load32(s + 4 * i);
        d[i] = map->index_map[((w >> 9) & 0x7c00) | ((w >> 6) & 0x03e0) | ((w >> 3) & 0x001f)];
    }
}

// Index to B_RGBA32 word, with the transparent index as the transparent colour.
inline uint32 palette_word(const color_map* map, uint32 index)
{
    const rgb_color c = index == B_TRANSPARENT_MAGIC_CMAP8 ? B_TRANSPARENT_COLOR
                                                           : map->color_list[index];
    return uint32(c.alpha) << 24 | uint32(c.red) << 16 | uint32(c.green) << 8 | c.blue;
}

template <level L>
void cmap8_to_rgba32(const uint8* s, uint8* d, int64 n, const color_map* map)
{
    uint32 words[256];
    for (uint32 i = 0; i < 256; i++)
        words[i] = palette_word(map, i);
    if constexpr (L == level::avx2)
        avx2::lookup_words(s, d, n, words);
    else
        loops::lookup_words(s, d, n, words);
}

// A whole-row loop (the byte-order swaps and spare bits of WordLoops.h, built for the base
// instruction set or, avx2::, for AVX2) as a row kernel.
template <void (*Loop)(const uint8*, uint8*, int64)>
void whole_row(const uint8* s, uint8* d, int64 n, const color_map*)
{
    Loop(s, d, n);
}

struct word_kernels {
    row_kernel rgba32_to_rgb16, rgba32_to_rgb15, rgba32_to_rgba15;
    row_kernel rgb16_to_rgba32, rgb15_to_rgba32, rgba15_to_rgba32;
    row_kernel cmap8_to_rgba32;
    row_kernel swap32, swap32_spare_first, swap32_spare_last, spare_last32, spare_first32;
    row_kernel swap16, swap16_spare, spare16;
};

template <level L>
constexpr word_kernels base_word_kernels = {
    rgba32_to_rgb16<L>,
    rgba32_to_rgb15<L>,
    rgba32_to_rgba15<L>,
    rgb16_to_rgba32<L>,
    rgb15_to_rgba32<L>,
    rgba15_to_rgba32<L>,
    cmap8_to_rgba32<level::words>,
    whole_row<loops::words32<0, true>>,
    whole_row<loops::words32<0x000000ffu, true>>,
    whole_row<loops::words32<0xff000000u, true>>,
    whole_row<loops::words32<0xff000000u, false>>,
    whole_row<loops::words32<0x000000ffu, false>>,
    whole_row<loops::words16<0, true>>,
    whole_row<loops::words16<0x8000, true>>,
    whole_row<loops::words16<0x8000, false>>,
};

constexpr level_tables<word_kernels> kWordKernels = {
    base_word_kernels<level::words>,
    base_word_kernels<level::sse2>,
    {
        rgba32_to_rgb16<level::avx2>,
        rgba32_to_rgb15<level::avx2>,
        rgba32_to_rgba15<level::avx2>,
        rgb16_to_rgba32<level::avx2>,
        rgb15_to_rgba32<level::avx2>,
        rgba15_to_rgba32<level::avx2>,
        cmap8_to_rgba32<level::avx2>,
        whole_row<avx2::words32<0, true>>,
        whole_row<avx2::words32<0x000000ffu, true>>,
        whole_row<avx2::words32<0xff000000u, true>>,
        whole_row<avx2::words32<0xff000000u, false>>,
        whole_row<avx2::words32<0x000000ffu, false>>,
        whole_row<avx2::words16<0, true>>,
        whole_row<avx2::words16<0x8000, true>>,
        whole_row<avx2::words16<0x8000, false>>,
    },
};

}  // namespace

row_kernel word_converter(level l, color_space src, color_space dst)
{
    const word_kernels& k = kernels_at(kWordKernels, l);
    // Reading B_RGB32 yields alpha 255, so its pixels convert like opaque B_RGBA32 ones: forcing
    // the alpha bits keeps the one-bit alpha and the spare bytes right.
    const bool src32 = src == B_RGBA32 || src == B_RGB32;
    if (src32 && dst == B_RGB16)
        return k.rgba32_to_rgb16;
    if (src32 && dst == B_RGB15)
        return k.rgba32_to_rgb15;
    if (src == B_RGBA32 && dst == B_RGBA15)
        return k.rgba32_to_rgba15;
    if (src == B_RGB32 && dst == B_RGBA15)
        return k.rgba32_to_rgb15;
    if (src == B_RGB16 && (dst == B_RGBA32 || dst == B_RGB32))
        return k.rgb16_to_rgba32;
    if ((src == B_RGB15 || (src == B_RGBA15 && dst == B_RGB32))
        && (dst == B_RGBA32 || dst == B_RGB32))
        return k.rgb15_to_rgba32;
    if (src == B_RGBA15 && dst == B_RGBA32)
        return k.rgba15_to_rgba32;

    // Into the palette the kernels are the same at every level: an AVX2 build of them is no faster.
    if (src == B_RGBA32 && dst == B_CMAP8)
        return rgba32_to_cmap8;
    if (src == B_RGB32 && dst == B_CMAP8)
        return rgb32_to_cmap8;
    if (src == B_CMAP8 && dst == B_RGBA32)
        return k.cmap8_to_rgba32;

    if (src == B_RGBA32 && dst == B_RGBA32_BIG)
        return k.swap32;
    if (src == B_RGBA32_BIG && dst == B_RGBA32)
        return k.swap32;
    if ((src == B_RGB32 || src == B_RGBA32) && dst == B_RGB32_BIG)
        return k.swap32_spare_first;
    if (src == B_RGB32 && dst == B_RGBA32_BIG)
        return k.swap32_spare_first;
    if ((src == B_RGB32_BIG || src == B_RGBA32_BIG) && dst == B_RGB32)
        return k.swap32_spare_last;
    if (src == B_RGB32_BIG && dst == B_RGBA32)
        return k.swap32_spare_last;
    if (src == B_RGB32 && dst == B_RGBA32)
        return k.spare_last32;
    if (src == B_RGBA32 && dst == B_RGB32)
        return k.spare_last32;
    if (src == B_RGB32_BIG && dst == B_RGBA32_BIG)
        return k.spare_first32;
    if (src == B_RGBA32_BIG && dst == B_RGB32_BIG)
        return k.spare_first32;

    if ((src == B_RGB16 && dst == B_RGB16_BIG) || (src == B_RGB16_BIG && dst == B_RGB16))
        return k.swap16;
    if ((src == B_RGBA15 && dst == B_RGBA15_BIG) || (src == B_RGBA15_BIG && dst == B_RGBA15))
        return k.swap16;
    if ((src == B_RGB15 || src == B_RGBA15) && dst == B_RGB15_BIG)
        return k.swap16_spare;
    if (src == B_RGB15 && dst == B_RGBA15_BIG)
        return k.swap16_spare;
    if ((src == B_RGB15 && dst == B_RGBA15) || (src == B_RGBA15 && dst == B_RGB15))
        return k.spare16;
    return nullptr;
}

}  // namespace BExperimental::fast
