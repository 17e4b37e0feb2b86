// What the fast paths' files share: the row kernel type and the word-wise converters' choice.
#pragma once

#include <bitmap/Levels.h>
#include <bitmap/WordLoops.h>
#include <interface/GraphicsDefs.h>

namespace BExperimental::fast {

// Converts n pixels of one row.
using row_kernel = void (*)(const uint8* src, uint8* dst, int64 n, const color_map* map);

// Level l's word-wise converter for the pair, or null where the generic one serves.
row_kernel word_converter(level l, color_space src, color_space dst);

}  // namespace BExperimental::fast
