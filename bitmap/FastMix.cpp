// mix_bitmaps' fast path for the bytewise and 5-6-5 methods: the same formula with the division
// by 255 in its multiply-free form, so the loops vectorise; a table of kernels per level.
#include <bitmap/Fast.h>

#include <bitmap/Arithmetic.h>
#include <bitmap/FastAvx2.h>
#include <bitmap/FastKernels.h>
#include <bitmap/Geometry.h>
#include <bitmap/MixMethod.h>
#include <bitmap/Simd.h>

namespace BExperimental::fast {

namespace {

using arithmetic::div255;

// Weights a by 255 - amount and b by amount, byte by byte without regard to channels. The weights
// add up to 255, so the sum is at most 255 * 255 and the quotient fits a byte. With a = 200, b =
// 100 and amount = 51 the sum is 40800 + 5100 = 45900, which gives 180.
template <level L>
void mix_bytes(const uint8* a, const uint8* b, uint8* d, int64 n, uint32 amount)
{
    const uint32 keep = 255 - amount;
    // The AVX2 part returns the number of bytes done. The narrower loops continue from there, and
    // the last one takes what is left one byte at a time.
    int64 i = L == level::avx2 ? avx2::mix_bytes(a, b, d, n, amount) : 0;
#ifdef VOVURERU_SSE2
    if constexpr (L >= level::sse2) {
        const __m128i weight = _mm_set1_epi8(char(amount));
        for (; i + 16 <= n; i += 16)
            simd::store(d + i, simd::mix_bytes(simd::load(a + i), simd::load(b + i), weight));
    }
#endif
    for (; i < n; i++)
        d[i] = uint8(div255(a[i] * keep + b[i] * amount));
}

// Counts 16-bit words, not bytes, so offsets are 2 * i. Each field is mixed on its own scale,
// without widening to 8 bits first.
template <level L>
void mix_565(const uint8* a, const uint8* b, uint8* d, int64 words, uint32 amount)
{
    const uint32 keep = 255 - amount;
    int64 i = L == level::avx2 ? avx2::mix_565(a, b, d, words, amount) : 0;
#ifdef VOVURERU_SSE2
    if constexpr (L >= level::sse2) {
        // Eight words a step, each field in its own 16-bit lanes: products stay below 63 * 255.
        const __m128i k = _mm_set1_epi16(short(keep)), m = _mm_set1_epi16(short(amount));
        const __m128i five = _mm_set1_epi16(31), six = _mm_set1_epi16(63);
        auto field = [&](__m128i p, __m128i q) {
            return simd::div255(_mm_add_epi16(_mm_mullo_epi16(p, k), _mm_mullo_epi16(q, m)));
        };
        for (; i + 8 <= words; i += 8) {
            const __m128i p = simd::load(a + 2 * i), q = simd::load(b + 2 * i);
            const __m128i blue = field(_mm_and_si128(p, five), _mm_and_si128(q, five));
            const __m128i green = field(_mm_and_si128(_mm_srli_epi16(p, 5), six),
                _mm_and_si128(_mm_srli_epi16(q, 5), six));
            // Red needs no mask: the logical shift by 11 leaves just its five bits. Green has red
            // above it and must be masked.
            const __m128i red = field(_mm_srli_epi16(p, 11), _mm_srli_epi16(q, 11));
            // A weighted mean cannot exceed the larger input, so each field still fits its width
            // and the shifted fields can be joined with OR.
            simd::store(d + 2 * i,
                _mm_or_si128(_mm_or_si128(_mm_slli_epi16(red, 11), _mm_slli_epi16(green, 5)),
                    blue));
        }
    }
#endif
    for (; i < words; i++) {
        const uint32 p = load16le(a + 2 * i), q = load16le(b + 2 * i);
        // With blue 31 in p, 0 in q and amount 128, this is 31 * 127 = 3937, and division by 255
        // gives 15.
        const uint32 blue = div255((p & 31) * keep + (q & 31) * amount);
        const uint32 green = div255(((p >> 5) & 63) * keep + ((q >> 5) & 63) * amount);
        const uint32 red = div255((p >> 11) * keep + (q >> 11) * amount);
        store16le(d + 2 * i, uint16(red << 11 | green << 5 | blue));
    }
}

using mix_kernel = void (*)(const uint8* a, const uint8* b, uint8* d, int64 n, uint32 amount);

// Both kernels share one signature, but their n differs: bytes for the first, 16-bit words for the
// second.
struct mix_kernels {
    mix_kernel bytes;
    mix_kernel words565;
};

constexpr level_tables<mix_kernels> kMixKernels = {{
    {mix_bytes<level::words>, mix_565<level::words>},
    {mix_bytes<level::sse2>, mix_565<level::sse2>},
    {mix_bytes<level::avx2>, mix_565<level::avx2>},
}};

}  // namespace

// Handles only the two methods that can run over the buffers as plain bytes or words. Any other
// method is declined before the destination is touched.
std::optional<status_t> mix_bitmaps(level l, BBitmap* dst, const BBitmap* a, const BBitmap* b,
    uint8 amount)
{
    const mix_method method = mix_method_for(dst, a, b);
    if (method != mix_method::bytewise && method != mix_method::words565)
        return std::nullopt;
    const geometry::plane d = geometry::plane_of(dst), pa = geometry::plane_of(a),
                          pb = geometry::plane_of(b);
    // The buffers are mixed as one run, row padding included, so the shortest of the three sets
    // the end. For 5-6-5 the length is halved, and an odd last byte stays as it was.
    const int64 length = std::min({d.length, pa.length, pb.length});
    const mix_kernels& k = kernels_at(kMixKernels, l);
    if (method == mix_method::bytewise)
        k.bytes(pa.bits, pb.bits, d.bits, length, amount);
    else
        k.words565(pa.bits, pb.bits, d.bits, length / 2, amount);
    return B_OK;
}

}  // namespace BExperimental::fast
