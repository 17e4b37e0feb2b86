// AVX2 row kernels, eight B_RGBA32 pixels a step, for the AVX2 level. Each does the leading
// whole steps of a row and returns how many pixels (or bytes) it did; the caller's SSE2 and
// scalar loops finish the row, so results are the same bytes at every level.
#pragma once

#include <support/SupportDefs.h>

namespace BExperimental::fast::avx2 {

int64 mix_bytes(const uint8* a, const uint8* b, uint8* d, int64 n, uint32 amount);
int64 mix_565(const uint8* a, const uint8* b, uint8* d, int64 words, uint32 amount);
int64 blend_rgba32(const uint8* s, uint8* d, int64 n);
int64 blend_mask_rgba32(const uint8* s, uint8* d, const uint8* mask, int64 n);
int64 blend_colour_rgba32(uint8* row, int64 w, uint32 color_word, uint32 amount);
// B_RGBA32 words narrowed to 16-bit words, sixteen a step: 5-6-5 (top unused), or 5-5-5 with the
// top bit fixed (alpha_top false, top 0x8000) or taken from alpha's top bit (alpha_top true).
int64 narrow_rgba32(const uint8* s, uint8* d, int64 n, bool five, bool alpha_top);

// 16-bit words widened to B_RGBA32, sixteen a step: 5-6-5 (green6), else 5-5-5 opaque or, with
// alpha_bit, with alpha 255 or 0 from bit 15.
int64 widen_words(const uint8* s, uint8* d, int64 n, bool green6, bool alpha_bit);

// Amount 0: only pixels whose alpha is not 255 are written (masked stores), opaque ones never.
int64 blend_zero_rgba32(uint8* row, int64 w, uint32 color_word);
int64 stencil_rgba32(const uint8* row, uint8* out, int64 w, uint32 key_word, uint32 below,
    uint32 scale);

// WordLoops.h's loops built for AVX2, whole rows (words32 and words16 for the Set and Swap
// arguments FastWords.cpp uses).
void over_rgba32(const uint8* s, uint8* d, int64 n);
void over_mask_rgba32(const uint8* s, uint8* d, const uint8* mask, int64 n);
template <uint32 Set, bool Swap>
void words32(const uint8* s, uint8* d, int64 n);
template <uint32 Set, bool Swap>
void words16(const uint8* s, uint8* d, int64 n);
void lookup_words(const uint8* s, uint8* d, int64 n, const uint32* words);

}  // namespace BExperimental::fast::avx2
