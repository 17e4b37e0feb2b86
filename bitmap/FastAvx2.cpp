// AVX2 row kernels. This file alone is compiled for AVX2, so it uses no inline function of
// external linkage from a shared header: such a copy could be linked into code that runs on any
// processor. WordLoops.h's loops have internal linkage.
#include <bitmap/FastAvx2.h>

#include <bitmap/WordLoops.h>

namespace BExperimental::fast::avx2 {

// Works through rows in 256-bit steps and tells the caller how far it got. The counted kernels
// load a block, compute in 8-, 16- or 32-bit lanes, store the block, and return the index of the
// first element not done, from which the caller must carry on. The over, lookup and words
// functions return nothing, since they hand the whole row to the loops of WordLoops.h. Small
// helpers for mixing, dividing by 255 and replacing clear pixels are shared by several kernels.
// Built without AVX2, the counted kernels do nothing and return 0.
void over_rgba32(const uint8* s, uint8* d, int64 n)
{
    loops::over_rgba32(s, d, n);
}

void over_mask_rgba32(const uint8* s, uint8* d, const uint8* mask, int64 n)
{
    loops::over_mask_rgba32(s, d, mask, n);
}

void lookup_words(const uint8* s, uint8* d, int64 n, const uint32* words)
{
    loops::lookup_words(s, d, n, words);
}

template <uint32 Set, bool Swap>
void words32(const uint8* s, uint8* d, int64 n)
{
    loops::words32<Set, Swap>(s, d, n);
}

template <uint32 Set, bool Swap>
void words16(const uint8* s, uint8* d, int64 n)
{
    loops::words16<Set, Swap>(s, d, n);
}

// The template bodies are visible only in this source, so a Set and Swap pair used elsewhere must
// be instantiated here. A caller using a pair without its line compiles but does not link.
template void words32<0, true>(const uint8*, uint8*, int64);
template void words32<0x000000ffu, true>(const uint8*, uint8*, int64);
template void words32<0xff000000u, true>(const uint8*, uint8*, int64);
template void words32<0xff000000u, false>(const uint8*, uint8*, int64);
template void words32<0x000000ffu, false>(const uint8*, uint8*, int64);
template void words16<0, true>(const uint8*, uint8*, int64);
template void words16<0x8000, true>(const uint8*, uint8*, int64);
template void words16<0x8000, false>(const uint8*, uint8*, int64);

}  // namespace BExperimental::fast::avx2

#if defined(__x86_64__) && defined(__AVX2__)
#include <immintrin.h>

namespace BExperimental::fast::avx2 {

namespace {

constexpr int kTransparentWord = 0x00777477;  // B_TRANSPARENT_COLOR as a B_RGBA32 word

__m256i load(const uint8* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

void store(uint8* p, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// Exact x / 255, rounded down, for x from 0 to 65025 in unsigned 16-bit lanes. The largest input
// gives 65025 + 1 + 254 = 65280, which still fits, and 65280 >> 8 is 255; 254 gives 255 >> 8 = 0.
__m256i div255(__m256i x)
{
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, _mm256_set1_epi16(1)),
                                 _mm256_srli_epi16(x, 8)),
        8);
}

// (p * (255 - amount) + q * amount) / 255 per byte; unpack and pack both work within 128-bit
// halves, so bytes come back in their places.
__m256i mix(__m256i p, __m256i q, __m256i amount)
{
    const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(255);
    const __m256i alo = _mm256_unpacklo_epi8(amount, zero),
                  ahi = _mm256_unpackhi_epi8(amount, zero);
    // The two weights add up to 255, so a sum is at most 65025, which fits the lane unsigned and
    // stays in div255's range. With p 200, q 100 and amount 51 it is 200 * 204 + 100 * 51 = 45900,
    // and the result is 180.
    const __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(p, zero),
                                            _mm256_sub_epi16(full, alo)),
        _mm256_mullo_epi16(_mm256_unpacklo_epi8(q, zero), alo));
    const __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(p, zero),
                                            _mm256_sub_epi16(full, ahi)),
        _mm256_mullo_epi16(_mm256_unpackhi_epi8(q, zero), ahi));
    return _mm256_packus_epi16(div255(lo), div255(hi));
}

__m256i clear_lanes(__m256i pixels)
{
    return _mm256_cmpeq_epi32(_mm256_srli_epi32(pixels, 24), _mm256_setzero_si256());
}

__m256i replace_clear(__m256i pixels, __m256i word)
{
    return _mm256_blendv_epi8(pixels, word, clear_lanes(pixels));
}

// Each pixel's byte 3 (alpha) copied into its four bytes.
__m256i spread_alpha(__m256i pixels)
{
    // The shuffle looks up indexes within each 128-bit half, so the upper half repeats 3, 7, 11,
    // 15 instead of going on to 19.
    const __m256i top = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3,
        3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
    return _mm256_shuffle_epi8(pixels, top);
}

}  // namespace

// Both inputs of a step are loaded before its store, so d may be the same buffer as a or b. With n
// = 100 it does three steps and returns 96.
int64 mix_bytes(const uint8* a, const uint8* b, uint8* d, int64 n, uint32 amount)
{
    const __m256i weight = _mm256_set1_epi8(char(amount));
    int64 i = 0;
    for (; i + 32 <= n; i += 32)
        store(d + i, mix(load(a + i), load(b + i), weight));
    return i;
}

// Sixteen 5-6-5 words a step, each field mixed in its own 16-bit lanes.
int64 mix_565(const uint8* a, const uint8* b, uint8* d, int64 words, uint32 amount)
{
    // These weights also add up to 255; the largest field sum is 63 * 255 = 16065, well inside a
    // lane.
    const __m256i k = _mm256_set1_epi16(short(255 - amount)), m = _mm256_set1_epi16(short(amount));
    const __m256i five = _mm256_set1_epi16(31), six = _mm256_set1_epi16(63);
    auto field = [&](__m256i p, __m256i q) {
        return div255(_mm256_add_epi16(_mm256_mullo_epi16(p, k), _mm256_mullo_epi16(q, m)));
    };
    int64 i = 0;
    for (; i + 16 <= words; i += 16) {
        const __m256i p = load(a + 2 * i), q = load(b + 2 * i);
        const __m256i blue = field(_mm256_and_si256(p, five), _mm256_and_si256(q, five));
        const __m256i green = field(_mm256_and_si256(_mm256_srli_epi16(p, 5), six),
            _mm256_and_si256(_mm256_srli_epi16(q, 5), six));
        const __m256i red = field(_mm256_srli_epi16(p, 11), _mm256_srli_epi16(q, 11));
        // A mixed field never exceeds the larger of its two inputs, so the shifted fields cannot
        // run into each other.
        store(d + 2 * i,
            _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(red, 11),
                                _mm256_slli_epi16(green, 5)),
                blue));
    }
    return i;
}

// The source's own alpha weights all four channels, alpha included: source alpha 128 over
// destination alpha 255 gives (255 * 127 + 128 * 128) / 255 = 191. A result with alpha 0 is
// replaced by the transparent colour's word, whatever its colour bytes were.
int64 blend_rgba32(const uint8* s, uint8* d, int64 n)
{
    const __m256i clear = _mm256_set1_epi32(kTransparentWord);
    int64 i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i sw = load(s + 4 * i);
        store(d + 4 * i, replace_clear(mix(load(d + 4 * i), sw, spread_alpha(sw)), clear));
    }
    return i;
}

int64 blend_mask_rgba32(const uint8* s, uint8* d, const uint8* mask, int64 n)
{
    const __m256i clear = _mm256_set1_epi32(kTransparentWord);
    int64 i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12,
            0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
        // Loads exactly eight mask bytes, one per pixel of the step, so the last step stays within
        // the mask. Each is widened to a 32-bit lane, then copied over that pixel's four bytes.
        const __m256i m = _mm256_shuffle_epi8(
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask + i))),
            spread);
        store(d + 4 * i, replace_clear(mix(load(d + 4 * i), load(s + 4 * i), m), clear));
    }
    return i;
}

int64 blend_colour_rgba32(uint8* row, int64 w, uint32 color_word, uint32 amount)
{
    const __m256i colour = _mm256_set1_epi32(int(color_word));
    const __m256i weight = _mm256_set1_epi8(char(amount));
    const __m256i clear = _mm256_set1_epi32(kTransparentWord);
    // Only the alpha byte can be non-zero, so the unsigned maximum below may raise alpha but
    // leaves the colour bytes alone.
    const __m256i floor_alpha = _mm256_set1_epi32(int(color_word & 0xff000000u));
    const bool opaque = (color_word >> 24) == 255;
    int64 x = 0;
    for (; x + 8 <= w; x += 8) {
        const __m256i c = load(row + 4 * x);
        // Clear results must be replaced before alpha is raised; afterwards their alpha would no
        // longer be 0 and they would be missed.
        __m256i r = _mm256_max_epu8(replace_clear(mix(c, colour, weight), clear), floor_alpha);
        // Tests the pixel as loaded, not the mixed result, and comes last to override the steps
        // above: a transparent pixel takes the opaque colour whatever the amount.
        if (opaque)
            r = _mm256_blendv_epi8(r, colour, clear_lanes(c));
        store(row + 4 * x, r);
    }
    return x;
}

namespace {

// Fields are cut to their top bits, not rounded: an eight-bit red of 200 becomes 200 >> 3 = 25.
template <bool Five, bool AlphaTop>
int64 narrow(const uint8* s, uint8* d, int64 n)
{
    auto word = [&](__m256i w) {
        __m256i r;
        if (Five) {
            r = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(w, 9),
                                    _mm256_set1_epi32(0x7c00)),
                _mm256_and_si256(_mm256_srli_epi32(w, 6), _mm256_set1_epi32(0x03e0)));
            const __m256i top = _mm256_set1_epi32(0x8000);
            // Alpha's top bit moves from bit 31 to bit 15, so alpha 128 sets it and 127 leaves it
            // clear.
            r = _mm256_or_si256(r,
                AlphaTop ? _mm256_and_si256(_mm256_srli_epi32(w, 16), top) : top);
        } else {
            r = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(w, 8),
                                    _mm256_set1_epi32(0xf800)),
                _mm256_and_si256(_mm256_srli_epi32(w, 5), _mm256_set1_epi32(0x07e0)));
        }
        r = _mm256_or_si256(r,
            _mm256_and_si256(_mm256_srli_epi32(w, 3), _mm256_set1_epi32(0x001f)));
        // Sign-extended, so that the signed pack keeps every bit pattern.
        return _mm256_srai_epi32(_mm256_slli_epi32(r, 16), 16);
    };
    int64 i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i packed =
            _mm256_packs_epi32(word(load(s + 4 * i)), word(load(s + 4 * i + 32)));
        store(d + 2 * i, _mm256_permute4x64_epi64(packed, 0xd8));  // halves back in pixel order
    }
    return i;
}

// Fields widened in 16-bit lanes: (v * 1053) >> 7 for five bits, (v * 259 + 3) >> 6 for six.
template <bool Green6, bool AlphaBit>
int64 widen(const uint8* s, uint8* d, int64 n)
{
    // 1053 / 128 is just above 255 / 31, so 31 gives 32643 >> 7 = 255 and 16 gives 16848 >> 7 =
    // 131. No product is larger than 32643, so the lane does not overflow.
    const __m256i five = _mm256_set1_epi16(31), w5 = _mm256_set1_epi16(1053);
    const __m256i opaque = _mm256_set1_epi16(short(0xff00));
    auto widen5 = [&](__m256i v) { return _mm256_srli_epi16(_mm256_mullo_epi16(v, w5), 7); };
    int64 i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i w = load(s + 2 * i);
        __m256i red, green;
        if (Green6) {
            red = widen5(_mm256_srli_epi16(w, 11));
            const __m256i g = _mm256_and_si256(_mm256_srli_epi16(w, 5), _mm256_set1_epi16(63));
            green =
                _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(g, _mm256_set1_epi16(259)),
                                      _mm256_set1_epi16(3)),
                    6);
        } else {
            red = widen5(_mm256_and_si256(_mm256_srli_epi16(w, 10), five));
            green = widen5(_mm256_and_si256(_mm256_srli_epi16(w, 5), five));
        }
        // The arithmetic shift spreads bit 15 over the lane, and the mask turns that into alpha
        // 255 or 0 in the high byte.
        const __m256i alpha = AlphaBit ? _mm256_and_si256(_mm256_srai_epi16(w, 15), opaque)
                                       : opaque;
        // The low half of each pixel, blue below green; ra is the high half, red below alpha.
        // Interleaving them forms the 32-bit words.
        const __m256i bg =
            _mm256_or_si256(widen5(_mm256_and_si256(w, five)), _mm256_slli_epi16(green, 8));
        const __m256i ra = _mm256_or_si256(red, alpha);
        const __m256i lo = _mm256_unpacklo_epi16(bg, ra), hi = _mm256_unpackhi_epi16(bg, ra);
        // Unpacking works within 128-bit halves: put the pixels back in order.
        store(d + 4 * i, _mm256_permute2x128_si256(lo, hi, 0x20));
        // lo holds pixels 0 to 3 and 8 to 11, hi holds 4 to 7 and 12 to 15, so this store joins
        // the two upper halves.
        store(d + 4 * i + 32, _mm256_permute2x128_si256(lo, hi, 0x31));
    }
    return i;
}

}  // namespace

int64 widen_words(const uint8* s, uint8* d, int64 n, bool green6, bool alpha_bit)
{
    if (green6)
        return widen<true, false>(s, d, n);
    return alpha_bit ? widen<false, true>(s, d, n) : widen<false, false>(s, d, n);
}

int64 narrow_rgba32(const uint8* s, uint8* d, int64 n, bool five, bool alpha_top)
{
    if (!five)
        return narrow<false, false>(s, d, n);
    return alpha_top ? narrow<true, true>(s, d, n) : narrow<true, false>(s, d, n);
}

int64 blend_zero_rgba32(uint8* row, int64 w, uint32 color_word)
{
    // A transparent pixel becomes the colour itself when that is opaque, else the transparent
    // colour; then every alpha is raised to the colour's. Opaque pixels would stay as they are.
    const bool opaque = (color_word >> 24) == 255;
    const __m256i empty = _mm256_set1_epi32(opaque ? int(color_word) : kTransparentWord);
    const __m256i floor_alpha = _mm256_set1_epi32(int(color_word & 0xff000000u));
    const __m256i full = _mm256_set1_epi32(int(0xff000000u));
    int64 x = 0;
    for (; x + 8 <= w; x += 8) {
        const __m256i c = load(row + 4 * x);
        const __m256i translucent =
            _mm256_xor_si256(_mm256_cmpeq_epi32(_mm256_and_si256(c, full), full),
                _mm256_set1_epi32(-1));
        // A step of opaque pixels is passed over without a store, yet x still advances, so it
        // counts as done.
        if (_mm256_testz_si256(translucent, translucent))
            continue;
        // With a colour alpha of 180, a pixel of alpha 100 keeps its colour bytes and gets alpha
        // 180, while one of alpha 200 is unchanged.
        const __m256i r =
            _mm256_max_epu8(_mm256_blendv_epi8(c, empty, clear_lanes(c)), floor_alpha);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(row + 4 * x), translucent, r);
    }
    return x;
}

// below is the largest mean difference that still gets a scaled value; anything above it gives
// 255. With below 0, an exact match gives 0 and every other pixel 255.
int64 stencil_rgba32(const uint8* row, uint8* out, int64 w, uint32 key_word, uint32 below,
    uint32 scale)
{
    const __m256i key = _mm256_set1_epi32(int(key_word)), low = _mm256_set1_epi32(0x00ff00ff);
    const __m256i clear = _mm256_set1_epi32(kTransparentWord), cut = _mm256_set1_epi32(int(below));
    const __m256i factor = _mm256_set1_epi32(int(scale)), full = _mm256_set1_epi32(255);
    int64 x = 0;
    for (; x + 32 <= w; x += 32) {
        __m256i q[4];
        for (int i = 0; i < 4; i++) {
            const __m256i c = replace_clear(load(row + 4 * (x + 8 * i)), clear);
            // Each saturating subtraction stops at 0, so at least one side is 0 and the OR is the
            // distance per byte.
            const __m256i diff =
                _mm256_or_si256(_mm256_subs_epu8(c, key), _mm256_subs_epu8(key, c));
            // Sums neighbouring bytes, then the two sums, to at most 4 * 255 = 1020. Differences
            // 2, 0, 5, 0 give pairs 2 and 5, then d = 7.
            const __m256i pairs = _mm256_add_epi32(_mm256_and_si256(diff, low),
                _mm256_and_si256(_mm256_srli_epi32(diff, 8), low));
            const __m256i d = _mm256_add_epi32(_mm256_and_si256(pairs, _mm256_set1_epi32(0xffff)),
                _mm256_srli_epi32(pairs, 16));
            // Rounding up keeps a difference of 1 in a single channel from vanishing: d = 1 gives
            // m = 1, and d = 7 gives 2.
            const __m256i m = _mm256_srli_epi32(_mm256_add_epi32(d, _mm256_set1_epi32(3)), 2);
            const __m256i scaled = _mm256_srli_epi32(_mm256_mullo_epi32(m, factor), 16);
            q[i] = _mm256_blendv_epi8(scaled, full, _mm256_cmpgt_epi32(m, cut));
        }
        // Packing works within 128-bit halves: put the 32 bytes back in pixel order.
        const __m256i packed =
            _mm256_packus_epi16(_mm256_packs_epi32(q[0], q[1]), _mm256_packs_epi32(q[2], q[3]));
        // The packed 32-bit groups are the low halves of q[0] to q[3], then their high halves; the
        // indexes put each low half next to its high half.
        store(out + x,
            _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
    }
    return x;
}

}  // namespace BExperimental::fast::avx2

#else

// Other processors never reach the AVX2 level: these stand in so that its tables link.
namespace BExperimental::fast::avx2 {

// Returning 0 says that nothing was done, so a caller that goes on from the returned count does
// the whole row itself.
int64 mix_bytes(const uint8*, const uint8*, uint8*, int64, uint32)
{
    return 0;
}

int64 mix_565(const uint8*, const uint8*, uint8*, int64, uint32)
{
    return 0;
}

int64 blend_rgba32(const uint8*, uint8*, int64)
{
    return 0;
}

int64 blend_mask_rgba32(const uint8*, uint8*, const uint8*, int64)
{
    return 0;
}

int64 blend_colour_rgba32(uint8*, int64, uint32, uint32)
{
    return 0;
}

int64 narrow_rgba32(const uint8*, uint8*, int64, bool, bool)
{
    return 0;
}

int64 widen_words(const uint8*, uint8*, int64, bool, bool)
{
    return 0;
}

int64 blend_zero_rgba32(uint8*, int64, uint32)
{
    return 0;
}

int64 stencil_rgba32(const uint8*, uint8*, int64, uint32, uint32, uint32)
{
    return 0;
}

}  // namespace BExperimental::fast::avx2

#endif
