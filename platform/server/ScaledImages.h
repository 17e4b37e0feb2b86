// Filtered scalings kept by what they show, so that a window zooming between the same sizes scales
// its image once per size instead of at every draw.
#pragma once

#include <memory>
#include <vector>

#include <support/SupportDefs.h>

namespace BPrivate {

struct ImagePixels;

// Everything a scaling's pixels depend on: the source part's words (by their hash) and size,
// how they are read, the destination's size and the part of it that was computed.
struct ScaleKey {
    uint64 content = 0;
    int32 sourceWidth = 0;
    int32 sourceHeight = 0;
    int32 destinationWidth = 0;
    int32 destinationHeight = 0;
    int32 left = 0;  // the computed part, relative to the destination's top-left
    int32 top = 0;
    int32 width = 0;
    int32 height = 0;
    bool hasAlpha = true;
    bool keyed = false;  // the transparent colour reads as alpha 0

    bool operator==(const ScaleKey&) const = default;
};

// A 64-bit hash of the words of `image` in the box (left, top, width x height), which must lie
// inside the image.
uint64 HashOfPixels(const ImagePixels& image, int32 left, int32 top, int32 width, int32 height);

// The computed part's words, 0xAARRGGBB with straight alpha, row by row.
using ScaledPixels = std::shared_ptr<const std::vector<uint32>>;

// The scaling kept under `key`, or null. Safe from any thread.
ScaledPixels FindScaled(const ScaleKey& key);

// Keeps a scaling; the least recently used ones go when the kept pixels pass a few MiB.
void KeepScaled(const ScaleKey& key, ScaledPixels pixels);

}  // namespace BPrivate
