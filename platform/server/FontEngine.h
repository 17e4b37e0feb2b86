// Text measuring and rendering for BFont and the painter, on any thread (Qt fonts painted into images).
#pragma once

#include <string>
#include <vector>

#include <interface/Font.h>

namespace BPrivate {

// Text rendered as coverage: `alpha` holds width x height bytes (0 none, 255 full), and the
// box's top-left pixel lies at (left, top) from the pixel where the baseline starts.
struct TextCoverage {
    int32 left = 0;
    int32 top = 0;
    int32 width = 0;
    int32 height = 0;
    std::vector<uint8> alpha;
};

// Pixels relative to where the baseline starts, both ends inclusive: the part of a text wanted.
struct TextArea {
    int32 left;
    int32 top;
    int32 right;
    int32 bottom;
};

// Without a QGuiApplication there is no font database: widths and heights are then 0 and
// nothing renders.
float FontStringWidth(const BFont& font, const char* text, int32 length);
font_height FontHeight(const BFont& font);
TextCoverage RenderText(const BFont& font, const std::string& text, bool antialias,
    const TextArea& area);

}  // namespace BPrivate
