// Plain word loops that the compiler vectorises, built for the base instruction set by the files
// that use them and for AVX2 by FastAvx2.cpp. Everything here has internal linkage, so no copy
// built for AVX2 can stand in for the base one at link time.
#pragma once

#include <support/SupportDefs.h>

#include <cstring>

namespace BExperimental::fast {

namespace {

inline uint32 load32(const uint8* p)
{
    uint32 w;
    std::memcpy(&w, p, 4);
    return w;
}

inline void store32(uint8* p, uint32 w)
{
    std::memcpy(p, &w, 4);
}

inline uint16 load16le(const uint8* p)
{
    uint16 w;
    std::memcpy(&w, p, 2);
    return w;
}

inline void store16le(uint8* p, uint16 w)
{
    std::memcpy(p, &w, 2);
}

namespace loops {

// B_RGBA32 over B_RGBA32: whole words, selected by the alpha's top bit or the mask's.
inline void over_rgba32(const uint8* s, uint8* d, int64 n)
{
    for (int64 i = 0; i < n; i++) {
        const uint32 w = load32(s + 4 * i);
        const uint32 keep = uint32(int32(w) >> 31);
        store32(d + 4 * i, (w & keep) | (load32(d + 4 * i) & ~keep));
    }
}

inline void over_mask_rgba32(const uint8* s, uint8* d, const uint8* mask, int64 n)
{
    for (int64 i = 0; i < n; i++) {
        const uint32 keep = uint32(int32(int8(mask[i])) >> 31);
        store32(d + 4 * i, (load32(s + 4 * i) & keep) | (load32(d + 4 * i) & ~keep));
    }
}

// B_RGBA32 and B_RGBA32_BIG are each other's bytes reversed; Set forces bits (a spare byte).
template <uint32 Set, bool Swap>
void words32(const uint8* s, uint8* d, int64 n)
{
    for (int64 i = 0; i < n; i++) {
        const uint32 w = load32(s + 4 * i);
        store32(d + 4 * i, (Swap ? __builtin_bswap32(w) : w) | Set);
    }
}

// 16-bit words: Set bits are forced before the swap (the spare bit of 5-5-5 words).
template <uint32 Set, bool Swap>
void words16(const uint8* s, uint8* d, int64 n)
{
    for (int64 i = 0; i < n; i++) {
        const uint32 v = load16le(s + 2 * i) | Set;
        store16le(d + 2 * i, uint16(Swap ? ((v & 0xff) << 8) | ((v >> 8) & 0xff) : v));
    }
}

// Each byte an index into a table of 256 words (a palette's B_RGBA32 words). The rows never
// overlap the table, which leaves the loop free to load several indices before it stores.
inline void lookup_words(const uint8* s, uint8* __restrict d, int64 n, const uint32* words)
{
    for (int64 i = 0; i < n; i++)
        store32(d + 4 * i, words[s[i]]);
}

}  // namespace loops

}  // namespace

}  // namespace BExperimental::fast
