// Word-wise row kernels of the fast paths, and the tables that choose them.
#pragma once

#include <interface/GraphicsDefs.h>

#include <cstring>

namespace BExperimental::fast {

// Converts n pixels of one row.
using row_kernel = void (*)(const uint8* src, uint8* dst, int64 n, const color_map* map);

// A word-wise converter for the pair, or null where the generic one serves.
row_kernel word_converter(color_space src, color_space dst);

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

}  // namespace BExperimental::fast

// Hot loops are built for AVX2 as well as the base instruction set; the loader picks one.
#if defined(__x86_64__) && defined(__GNUC__)
#define VOVURERU_HOT __attribute__((target_clones("avx2", "default")))
#else
#define VOVURERU_HOT
#endif
